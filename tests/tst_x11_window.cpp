#include "support/test_home.h"
#include "support/x11_session.h"

#include "velvix/core/settings_schema.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace velvix::test;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);
const QString kSlowFsync = QStringLiteral(VELVIX_SLOW_FSYNC);

// The members of settings.json, in the order the store keeps them.
// Every row of the settings table, in its order: what a first start writes.
QStringList table_names() {
    QStringList names;
    for (const velvix::SettingRow& row : velvix::SETTING_ROWS)
        names << QString::fromLatin1(row.name.data(), qsizetype(row.name.size()));
    return names;
}

constexpr QRect kFirstStart(100, 100, 340, 140);
constexpr QSize kDigitalSize(340, 140);
constexpr QSize kAnalogSize(260, 260);

// Where a drag starts and ends: inside the card of a first start, and far enough apart that the
// toolkit never pairs the drag's press with a later click into a double-click.
constexpr QPoint kDragFrom(160, 160);
constexpr QPoint kDragTo(280, 250);

QStringList keys_of(const nlohmann::ordered_json& json) {
    QStringList keys;
    for (const auto& item : json.items())
        keys << QString::fromStdString(item.key());
    return keys;
}

} // namespace

Q_DECLARE_METATYPE(velvix::test::MouseButton)

class TestX11Window : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void first_start_is_a_card_kept_above_other_windows();
    void double_click_switches_mode_about_the_centre();
    void drag_moves_only_with_the_left_button_while_unlocked_data();
    void drag_moves_only_with_the_left_button_while_unlocked();
    void a_drag_ends_wholly_on_the_screen_data();
    void a_drag_ends_wholly_on_the_screen();
    void restart_comes_back_where_it_was_left();
    void stored_mode_scale_and_position_are_applied_data();
    void stored_mode_scale_and_position_are_applied();
    void screenshot_shows_the_theme_colours();
    void face_changes_on_screen_as_time_passes_data();
    void face_changes_on_screen_as_time_passes();
    void a_change_pending_when_the_server_dies_is_kept();

private:
    X11Session m_session;
};

void TestX11Window::initTestCase() {
    VERIFY_OK(m_session.start());
}

void TestX11Window::first_start_is_a_card_kept_above_other_windows() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());

    const auto geometry = m_session.wait_for_geometry(gadget.window(), kFirstStart);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, kFirstStart);

    // Staying on top must be the window manager's doing, on the gadget's request.
    VERIFY_OK(m_session.supporting_wm_check());
    const auto state =
        m_session.wait_for_net_wm_state(gadget.window(), QStringLiteral("_NET_WM_STATE_ABOVE"));
    VERIFY_OK(state);
    QVERIFY2(state->contains(QStringLiteral("_NET_WM_STATE_ABOVE")),
             qPrintable(state->join(QStringLiteral(", "))));

    // Frameless as the window manager sees it: no frame of its own around the card.
    const QStringList no_frame(4, QStringLiteral("0"));
    const auto extents = poll_until(
        [&] {
            return m_session.property_values(gadget.window(), QStringLiteral("_NET_FRAME_EXTENTS"));
        },
        [&](const QStringList& values) { return values == no_frame; });
    VERIFY_OK(extents);
    QCOMPARE(*extents, no_frame);
    // Full opacity leaves the opacity hint unset.
    const auto opacity =
        m_session.property_values(gadget.window(), QStringLiteral("_NET_WM_WINDOW_OPACITY"));
    VERIFY_OK(opacity);
    QCOMPARE(*opacity, QStringList());

    const auto settings = home.wait_for_settings_json([](const auto&) { return true; });
    VERIFY_OK(settings);
    QCOMPARE(keys_of(*settings), table_names());
    QVERIFY2(stores_mode_at(*settings, QStringLiteral("digital"), kFirstStart.topLeft()),
             settings->dump().c_str());

    // A normal window opened later, over the gadget, still ends up below it.
    GadgetHome other_home;
    VERIFY_OK(other_home.write_native_store("[General]\nalways_on_top=false\n"
                                            "window_x=160\nwindow_y=130\n"));
    GadgetProcess other(m_session, other_home, kBinary);
    VERIFY_OK(other.start());
    const auto other_state = m_session.net_wm_state(other.window());
    VERIFY_OK(other_state);
    QVERIFY2(!other_state->contains(QStringLiteral("_NET_WM_STATE_ABOVE")),
             qPrintable(other_state->join(QStringLiteral(", "))));

    const auto stacking =
        poll_until([&] { return m_session.client_list_stacking(); },
                   [&](const QList<WindowId>& windows) {
                       return windows.contains(other.window()) &&
                              windows.indexOf(gadget.window()) > windows.indexOf(other.window());
                   });
    VERIFY_OK(stacking);
    QVERIFY2(stacking->contains(gadget.window()), "the gadget is not a managed client");
    QVERIFY2(stacking->indexOf(gadget.window()) > stacking->indexOf(other.window()),
             "a normal window opened later is stacked above the gadget");
}

void TestX11Window::double_click_switches_mode_about_the_centre() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), kFirstStart));

    VERIFY_OK(m_session.double_click(kFirstStart.center()));
    const QRect analog(QPoint(140, 40), kAnalogSize);
    const auto dial = m_session.wait_for_geometry(gadget.window(), analog);
    VERIFY_OK(dial);
    QCOMPARE(*dial, analog);
    auto settings = home.wait_for_settings_json([&](const auto& json) {
        return stores_mode_at(json, QStringLiteral("analog"), {140, 40});
    });
    VERIFY_OK(settings);
    QCOMPARE(json_member(*settings, "mode"), QStringLiteral("\"analog\""));
    QCOMPARE(json_member(*settings, "window_x"), QStringLiteral("140"));
    QCOMPARE(json_member(*settings, "window_y"), QStringLiteral("40"));

    // Back again: the centre is kept, so the card returns to where it started.
    VERIFY_OK(m_session.double_click(analog.topLeft() + QPoint(90, 100)));
    const QRect digital(kFirstStart.topLeft(), kDigitalSize);
    const auto card = m_session.wait_for_geometry(gadget.window(), digital);
    VERIFY_OK(card);
    QCOMPARE(*card, digital);
    settings = home.wait_for_settings_json([&](const auto& json) {
        return stores_mode_at(json, QStringLiteral("digital"), kFirstStart.topLeft());
    });
    VERIFY_OK(settings);
    QVERIFY2(stores_mode_at(*settings, QStringLiteral("digital"), kFirstStart.topLeft()),
             settings->dump().c_str());
}

void TestX11Window::drag_moves_only_with_the_left_button_while_unlocked_data() {
    QTest::addColumn<MouseButton>("button");
    QTest::addColumn<QByteArray>("preset");
    QTest::addColumn<QPoint>("card_after_drag");
    QTest::addColumn<QPoint>("dial_after_double_click");

    const QPoint moved = kFirstStart.topLeft() + (kDragTo - kDragFrom);
    QTest::newRow("left button") << MouseButton::Left << QByteArray() << moved
                                 << moved + QPoint(40, -60);
    QTest::newRow("left button, locked position")
        << MouseButton::Left << QByteArray("[General]\nlocked_position=true\n")
        << kFirstStart.topLeft() << QPoint(140, 40);
    QTest::newRow("middle button")
        << MouseButton::Middle << QByteArray() << kFirstStart.topLeft() << QPoint(140, 40);
}

void TestX11Window::drag_moves_only_with_the_left_button_while_unlocked() {
    QFETCH(MouseButton, button);
    QFETCH(QByteArray, preset);
    QFETCH(QPoint, card_after_drag);
    QFETCH(QPoint, dial_after_double_click);

    GadgetHome home;
    if (!preset.isEmpty())
        VERIFY_OK(home.write_native_store(preset));
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), kFirstStart));

    VERIFY_OK(m_session.drag(button, kDragFrom, kDragTo));
    const QRect card(card_after_drag, kDigitalSize);
    const auto dragged = m_session.wait_for_geometry(gadget.window(), card);
    VERIFY_OK(dragged);
    QCOMPARE(*dragged, card);
    const auto settings = home.wait_for_settings_json([&](const auto& json) {
        return stores_mode_at(json, QStringLiteral("digital"), card_after_drag);
    });
    VERIFY_OK(settings);
    QCOMPARE(json_member(*settings, "window_x"), QString::number(card_after_drag.x()));
    QCOMPARE(json_member(*settings, "window_y"), QString::number(card_after_drag.y()));

    // A window that should not move looks the same before and after the drag's events arrive.
    // The double-click comes after them and is never locked, and the dial it opens centres on
    // wherever the card really was, so it shows what the drag did.
    VERIFY_OK(m_session.double_click(card.topLeft() + QPoint(250, 70)));
    const QRect dial(dial_after_double_click, kAnalogSize);
    const auto switched = m_session.wait_for_geometry(gadget.window(), dial);
    VERIFY_OK(switched);
    QCOMPARE(*switched, dial);
    const auto after_switch = home.wait_for_settings_json([&](const auto& json) {
        return stores_mode_at(json, QStringLiteral("analog"), dial_after_double_click);
    });
    VERIFY_OK(after_switch);
    QVERIFY2(stores_mode_at(*after_switch, QStringLiteral("analog"), dial_after_double_click),
             after_switch->dump().c_str());
}

void TestX11Window::a_drag_ends_wholly_on_the_screen_data() {
    QTest::addColumn<QPoint>("released_at");
    QTest::addColumn<QPoint>("resting_at");
    const QSize screen = X11Session::SCREEN_SIZE;
    const QPoint far_corner(screen.width() - kDigitalSize.width(),
                            screen.height() - kDigitalSize.height());
    // The card is held 60 px right of its left edge and 60 px below its top.
    QTest::newRow("let go at the bottom-right corner")
        << QPoint(screen.width() - 1, screen.height() - 1) << far_corner;
    QTest::newRow("let go within reach of the left edge") << QPoint(60 + 9, 360) << QPoint(0, 300);
    QTest::newRow("just out of reach") << QPoint(60 + 13, 360) << QPoint(13, 300);
}

// Released past the corner, the gadget comes back wholly onto the screen; near an edge it lies
// on it. Either way that is the stored place.
void TestX11Window::a_drag_ends_wholly_on_the_screen() {
    QFETCH(QPoint, released_at);
    QFETCH(QPoint, resting_at);
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), kFirstStart));

    VERIFY_OK(
        m_session.drag(MouseButton::Left, kFirstStart.topLeft() + QPoint(60, 60), released_at));
    const QRect resting(resting_at, kDigitalSize);
    const auto placed = m_session.wait_for_geometry(gadget.window(), resting);
    VERIFY_OK(placed);
    QCOMPARE(*placed, resting);
    const auto settings = home.wait_for_settings_json([&](const auto& json) {
        return stores_mode_at(json, QStringLiteral("digital"), resting_at);
    });
    VERIFY_OK(settings);
    QVERIFY2(stores_mode_at(*settings, QStringLiteral("digital"), resting_at),
             settings->dump().c_str());
}

void TestX11Window::restart_comes_back_where_it_was_left() {
    GadgetHome home;
    const QPoint card_position = kFirstStart.topLeft() + (kDragTo - kDragFrom);
    const QRect dial(card_position + QPoint(40, -60), kAnalogSize);
    {
        GadgetProcess gadget(m_session, home, kBinary);
        VERIFY_OK(gadget.start());
        VERIFY_OK(m_session.wait_for_geometry(gadget.window(), kFirstStart));
        VERIFY_OK(m_session.drag(MouseButton::Left, kDragFrom, kDragTo));
        VERIFY_OK(m_session.wait_for_geometry(gadget.window(), QRect(card_position, kDigitalSize)));
        VERIFY_OK(m_session.double_click(card_position + QPoint(250, 70)));
        VERIFY_OK(m_session.wait_for_geometry(gadget.window(), dial));
        const auto settings = home.wait_for_settings_json([&](const auto& json) {
            return stores_mode_at(json, QStringLiteral("analog"), dial.topLeft());
        });
        VERIFY_OK(settings);
        QVERIFY2(stores_mode_at(*settings, QStringLiteral("analog"), dial.topLeft()),
                 settings->dump().c_str());
    }

    GadgetProcess again(m_session, home, kBinary);
    VERIFY_OK(again.start());
    const auto geometry = m_session.wait_for_geometry(again.window(), dial);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, dial);
}

void TestX11Window::stored_mode_scale_and_position_are_applied_data() {
    QTest::addColumn<QByteArray>("preset");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("analog at scale 2.0")
        << QByteArray("[General]\nmode=analog\nscale=2.0\nwindow_x=300\nwindow_y=200\n")
        << QRect(300, 200, 520, 520);
    // 340 × 1.15 lies just below 391 in double precision and is cut, not rounded.
    QTest::newRow("digital at scale 1.15")
        << QByteArray("[General]\nmode=digital\nscale=1.15\nwindow_x=50\nwindow_y=60\n")
        << QRect(50, 60, 390, 161);
}

void TestX11Window::stored_mode_scale_and_position_are_applied() {
    QFETCH(QByteArray, preset);
    QFETCH(QRect, expected);

    GadgetHome home;
    VERIFY_OK(home.write_native_store(preset));
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    const auto geometry = m_session.wait_for_geometry(gadget.window(), expected);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, expected);
}

void TestX11Window::screenshot_shows_the_theme_colours() {
    struct Probe {
        const char* what;
        QPoint at; // in window coordinates
        QColor colour;
    };
    // Default digital theme. Only the opaque card is looked at: elsewhere the translucent window
    // shows whatever the server makes of it without a compositor. The card's gradient runs along
    // its diagonal from #0A071A to #150E30, so a point near each end shows nearly that end.
    const Probe probes[] = {
        {"border, middle of the top edge", {170, 4}, QColor(0xC0, 0x84, 0xFC)},
        {"card near its top-left corner, inside the border", {14, 14}, QColor(0x0A, 0x07, 0x1A)},
        {"card near its right edge, below the time", {330, 100}, QColor(0x14, 0x0E, 0x2F)},
    };
    constexpr int tolerance = 8;

    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), kFirstStart));

    const QPoint origin = kFirstStart.topLeft();
    const auto screen =
        poll_until([&] { return m_session.screenshot(); },
                   [&](const QImage& image) {
                       return colour_distance(image.pixelColor(origin + probes[0].at),
                                              probes[0].colour) <= tolerance;
                   });
    VERIFY_OK(screen);
    QCOMPARE(screen->size(), X11Session::SCREEN_SIZE);
    for (const Probe& probe : probes) {
        const QColor seen = screen->pixelColor(origin + probe.at);
        QVERIFY2(colour_distance(seen, probe.colour) <= tolerance,
                 qPrintable(QStringLiteral("%1 at (%2, %3): %4, expected about %5")
                                .arg(QString::fromLatin1(probe.what))
                                .arg(probe.at.x())
                                .arg(probe.at.y())
                                .arg(seen.name(), probe.colour.name())));
    }

    // The large time text is what the gadget is for; environment tweaks to Qt's glyph cache
    // have been seen to make exactly this text vanish while the rest of the card still draws.
    const QColor time_colour(0x00, 0xF0, 0xFF);
    const QRect time_box = QRect(16, 31, 308, 67).translated(origin);
    const int time_pixels = count_pixels_near(*screen, time_box, time_colour, tolerance);
    QVERIFY2(time_pixels > 1000,
             qPrintable(QStringLiteral("only %1 pixels of the time colour").arg(time_pixels)));
}

void TestX11Window::face_changes_on_screen_as_time_passes_data() {
    QTest::addColumn<QByteArray>("preset");
    QTest::addColumn<QRect>("geometry");
    // Where the change shows, in window coordinates.
    QTest::addColumn<QRect>("area");
    // The card's seconds digits.
    QTest::newRow("card, every second") << QByteArray() << kFirstStart << QRect(16, 31, 308, 67);
    // The sweep's tip, which moves on between the seconds.
    QTest::newRow("analog sweep") << QByteArray("[General]\nmode=analog\n")
                                  << QRect(QPoint(100, 100), kAnalogSize)
                                  << QRect(30, 30, 200, 200);
}

// The window repaints only what changes; on screen the time must still move on.
void TestX11Window::face_changes_on_screen_as_time_passes() {
    QFETCH(QByteArray, preset);
    QFETCH(QRect, geometry);
    QFETCH(QRect, area);

    GadgetHome home;
    if (!preset.isEmpty())
        VERIFY_OK(home.write_native_store(preset));
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), geometry));
    const QRect on_screen = area.translated(geometry.topLeft());
    const auto shown = poll_until([&] { return m_session.screenshot(); },
                                  [&](const QImage& screen) {
                                      const QImage part = screen.copy(on_screen);
                                      QImage uniform(part.size(), part.format());
                                      uniform.fill(part.pixel(0, 0));
                                      return part != uniform;
                                  });
    VERIFY_OK(shown);
    // Three changes in a row, each waited for: a face that stopped would show none. How soon
    // they come is the benchmark's business, not this test's.
    QImage before = shown->copy(on_screen);
    for (int step = 0; step < 3; ++step) {
        const auto screen =
            poll_until([&] { return m_session.screenshot(); },
                       [&](const QImage& now) { return now.copy(on_screen) != before; });
        VERIFY_OK(screen);
        const QImage after = screen->copy(on_screen);
        QVERIFY2(after != before,
                 qPrintable(QStringLiteral("no change on screen within %1 s, step %2")
                                .arg(DEFAULT_WAIT.count() / 1000)
                                .arg(step)));
        before = after;
    }
}

// The X server goes away in the middle of a drag, while the store's writer is still busy with
// an earlier position (every fsync takes 300 ms): Qt ends the gadget from its event reader,
// past every destructor. The position the window last had is in both files all the same.
void TestX11Window::a_change_pending_when_the_server_dies_is_kept() {
    X11Session doomed;
    VERIFY_OK(doomed.start());
    GadgetHome home;
    GadgetProcess gadget(doomed, home, kBinary);
    gadget.set_environment(QStringLiteral("LD_PRELOAD"), kSlowFsync);
    gadget.set_environment(QStringLiteral("VELVIX_SLOW_FSYNC_MS"), QStringLiteral("300"));
    VERIFY_OK(gadget.start());
    VERIFY_OK(doomed.wait_for_geometry(gadget.window(), kFirstStart));

    VERIFY_OK(doomed.move_pointer(kDragFrom));
    VERIFY_OK(doomed.press(MouseButton::Left));
    QPoint at = kDragFrom;
    for (int step = 1; step <= 6; ++step) {
        at = kDragFrom + (kDragTo - kDragFrom) * step / 6;
        VERIFY_OK(doomed.move_pointer(at));
    }
    const QRect moved(kFirstStart.topLeft() + (kDragTo - kDragFrom), kDigitalSize);
    VERIFY_OK(doomed.wait_for_geometry(gadget.window(), moved));
    doomed.stop();

    const auto status = gadget.wait_for_exit();
    VERIFY_OK(status);
    const auto settings = home.read_settings_json();
    VERIFY_OK(settings);
    QVERIFY2(
        json_member(*settings, "window_x") == QString::number(moved.x()) &&
            json_member(*settings, "window_y") == QString::number(moved.y()),
        qPrintable(QStringLiteral("the backup holds %1, %2 where the window was at %3, %4\n%5")
                       .arg(json_member(*settings, "window_x"), json_member(*settings, "window_y"))
                       .arg(moved.x())
                       .arg(moved.y())
                       .arg(gadget.log())));
    const QByteArray native = [&] {
        QFile file(home.native_store_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY2(native.contains("window_x=" + QByteArray::number(moved.x())) &&
                 native.contains("window_y=" + QByteArray::number(moved.y())),
             native.constData());
}

VELVIX_TEST_MAIN(TestX11Window, QCoreApplication)
#include "tst_x11_window.moc"
