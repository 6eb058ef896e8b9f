/*
 * Starts the window on damaged or absurd stored settings and checks that it stays usable. Each row
 * writes one store, native or JSON, then a SettingsManager loads it and a WatchWindow is built on
 * top with clocks the test controls. The new window's size, position and opacity are compared with
 * exact values first. After that come ticks, an alert, a double-click and a repeated placement,
 * with sanity_problem checking the bounds along the way. Last, the JSON backup must parse and hold
 * the full number of settings.
 */
#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/core/settings_manager.h"
#include "velvix/core/time_engine.h"
#include "velvix/core/user_folders.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTest>

#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

using namespace velvix;
using namespace velvix::test;
using Map = SettingsManager::Map;

namespace {

// Far outside anything a user can pick, these are what a hand-edited file or a damaged disk
// hands the window. The window keeps scale and opacity to what the menu and the dialog write
// (0.8 to 2.0, 0.3 to 1.0); positions only to the bounds the toolkit takes.
constexpr int kCoordinateLimit = QWIDGETSIZE_MAX;
// The 340 x 140 card at the largest scale, 2.0.
constexpr QSize kLargestWindow(680, 280);
// The card's width at scale 2.0. The dial reaches 520 at most, so this one number bounds both
// sides of either shape.
constexpr int kLargestSide = 680;
constexpr double kLeastOpacity = 0.3;

// Native rows write the platform store's file. Json rows make that file unreadable, so that the
// backup is loaded in its place.
enum class Place { Native, Json };

QByteArray every_key_as(const char* json_value) {
    // Gives each known key the same value. The text must be valid JSON, because parse() throws on
    // anything else.
    Map map = Map::object();
    for (const auto& [key, value] : DEFAULT_SETTINGS.items())
        map[key] = Map::parse(json_value);
    return QByteArray::fromStdString(map.dump());
}

void send_mouse(QWidget& target, QEvent::Type type, Qt::MouseButton button,
                Qt::MouseButtons buttons) {
    // The global point is the same 10, 10 offset from the window's corner, so local and global
    // positions agree and the pointer does not seem to move between events.
    const QPoint global = target.frameGeometry().topLeft() + QPoint(10, 10);
    QMouseEvent event(type, QPointF(10, 10), QPointF(global), button, buttons, Qt::NoModifier);
    // sendEvent handles the event before it returns and does not take ownership, so the event can
    // live on the stack.
    QCoreApplication::sendEvent(&target, &event);
}

// What the toolkit delivers for a double-click: press, release, double-click, release.
void double_click(QWidget& w) {
    // The last argument is the set of buttons held after the event, so it is empty for a release.
    send_mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    send_mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    send_mouse(w, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    send_mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

QString sanity_problem(const QWidget& w) {
    // Returns empty text when all is well, otherwise the first problem found, ready to print.
    const QRect g = w.geometry();
    if (g.width() < 1 || g.height() < 1 || g.width() > kLargestSide || g.height() > kLargestSide)
        return QStringLiteral("size %1 x %2").arg(g.width()).arg(g.height());
    if (std::abs(g.x()) > kCoordinateLimit || std::abs(g.y()) > kCoordinateLimit)
        return QStringLiteral("position %1, %2").arg(g.x()).arg(g.y());
    // Equal minimum, maximum and current sizes are what keeps the user and the window manager from
    // resizing the window.
    if (w.minimumSize() != g.size() || w.maximumSize() != g.size())
        return QStringLiteral("the size is not fixed");
    // Written as a negated range so that NaN, which fails every comparison, is reported too. The
    // allowance is one step of the 8-bit opacity: 0.3 x 255 is 76.5, and a stored 76 reads back as
    // about 0.298.
    if (!(w.windowOpacity() >= kLeastOpacity - 1.0 / 255 && w.windowOpacity() <= 1.0))
        return QStringLiteral("opacity %1").arg(w.windowOpacity());
    return {};
}

} // namespace

// Lets the test data carry a Place through addColumn and QFETCH.
Q_DECLARE_METATYPE(Place)

class TestBadSettings : public QObject {
    Q_OBJECT

private slots:
    void init();

    void window_survives_hand_edited_values_data();
    void window_survives_hand_edited_values();
};

void TestBadSettings::init() {
    // Runs before every row. A JSON row leaves a folder where the native file belongs, and it must
    // be gone before the next row writes there.
    QVERIFY(wipe_stores());
}

void TestBadSettings::window_survives_hand_edited_values_data() {
    QTest::addColumn<Place>("place");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<double>("opacity");

    // Sizes at scale 1.0 for the card and the dial. The smallest card is the card at scale 0.8:
    // 340 x 0.8 = 272 and 140 x 0.8 = 112.
    const QSize card(340, 140);
    const QSize dial(260, 260);
    const QSize smallest_card(272, 112);
    const QPoint home(100, 100);
    const auto native = [](const QByteArray& lines) {
        return QByteArray("[General]\n") + lines + "\n";
    };

    QTest::newRow("scale 1e9") << Place::Native << native("scale=1e9") << kLargestWindow << home
                               << 1.0;
    QTest::newRow("scale -1") << Place::Native << native("scale=-1") << smallest_card << home
                              << 1.0;
    QTest::newRow("scale 0") << Place::Native << native("scale=0") << smallest_card << home << 1.0;
    // NaN and infinity are not clamped but replaced by the default, so infinity gives the plain
    // card and not the largest window.
    QTest::newRow("scale nan") << Place::Native << native("scale=nan") << card << home << 1.0;
    QTest::newRow("scale inf") << Place::Native << native("scale=inf") << card << home << 1.0;
    QTest::newRow("scale text") << Place::Native << native("scale=large") << card << home << 1.0;
    QTest::newRow("opacity 0") << Place::Native << native("opacity=0") << card << home
                               << kLeastOpacity;
    QTest::newRow("scale 50") << Place::Native << native("scale=50") << kLargestWindow << home
                              << 1.0;
    QTest::newRow("opacity 7") << Place::Native << native("opacity=7") << card << home << 1.0;
    QTest::newRow("opacity -3") << Place::Native << native("opacity=-3") << card << home
                                << kLeastOpacity;
    // As a stored real the value is a number and is clamped to the limit. The row below stores the
    // same digits as plain text, and there the position falls back to 100.
    QTest::newRow("window_x 1e12, as a real")
        << Place::Native << native("window_x=" + variant_entry(1e12)) << card
        << QPoint(kCoordinateLimit, 100) << 1.0;
    QTest::newRow("window_x 1e12, as text")
        << Place::Native << native("window_x=1e12") << card << home << 1.0;
    // The two ends of the 64-bit range must each land on the limit of their own sign, without
    // wrapping when narrowed to int.
    QTest::newRow("largest 64-bit positions")
        << Place::Native << native("window_x=9223372036854775807\nwindow_y=-9223372036854775808")
        << card << QPoint(kCoordinateLimit, -kCoordinateLimit) << 1.0;
    // The flash rows expect a window with default looks. What they put to the test comes later,
    // when the alert is raised and painted.
    QTest::newRow("flash_duration abc")
        << Place::Native << native("flash_duration=abc") << card << home << 1.0;
    QTest::newRow("flash_duration 0 and -5")
        << Place::Native << native("flash_duration=-5") << card << home << 1.0;
    QTest::newRow("flash_duration 1e300")
        << Place::Native << native("flash_duration=1e300") << card << home << 1.0;
    QTest::newRow("flash_intensity 1e9 and -1")
        << Place::Native << native("flash_intensity=1e9\nflash_duration=0") << card << home << 1.0;
    // The rows above store no mode and get the card, while an unknown mode gives the dial. Both
    // rows with unknown modes also switch hourly, and the test's clock stands just past a full
    // hour when the window ticks.
    QTest::newRow("unknown keys of every kind")
        << Place::Native
        << native("mode=sideways\ndigital_theme=nope\nanalog_theme=nope\nflash_style=nope\n"
                  "flash_color=nope\ninterval_flash_mode=nope\nauto_switch_mode=nope\n"
                  "auto_switch_hourly=true")
        << dial << home << 1.0;
    QTest::newRow("unknown mode, switch to the next theme")
        << Place::Native
        << native("mode=\nauto_switch_hourly=true\nauto_switch_mode=next_theme\n"
                  "digital_theme=\nanalog_theme=")
        << dial << home << 1.0;

    // The JSON backup hands values over unconverted.
    QTest::newRow("json: null everywhere")
        << Place::Json << every_key_as("null") << dial << home << 1.0;
    QTest::newRow("json: text everywhere")
        << Place::Json << every_key_as(R"("abc")") << dial << home << 1.0;
    QTest::newRow("json: lists everywhere")
        << Place::Json << every_key_as(R"([1, "digital"])") << dial << home << 1.0;
    QTest::newRow("json: objects everywhere")
        << Place::Json << every_key_as(R"({"mode": "digital"})") << dial << home << 1.0;
    // true is not taken for the number 1: the scale stays 1.0 and the position 100, 100.
    QTest::newRow("json: true everywhere")
        << Place::Json << every_key_as("true") << dial << home << 1.0;
    // mode is a number here and so unknown, which gives the dial; at scale 2.0 it is 520 x 520.
    QTest::newRow("json: largest reals everywhere")
        << Place::Json << every_key_as("1.7976931348623157e308") << QSize(520, 520)
        << QPoint(kCoordinateLimit, kCoordinateLimit) << 1.0;
    // The most negative reals clamp to the lower ends: 260 x 0.8 = 208 for the dial, and 0.3 for
    // the opacity.
    QTest::newRow("json: smallest reals everywhere")
        << Place::Json << every_key_as("-1.7976931348623157e308") << QSize(208, 208)
        << QPoint(-kCoordinateLimit, -kCoordinateLimit) << kLeastOpacity;
    // This is 2^64 - 1, which does not fit a signed 64-bit integer. Read as signed it would be -1,
    // so the positive limit shows that the sign is kept.
    QTest::newRow("json: largest integers everywhere")
        << Place::Json << every_key_as("18446744073709551615") << QSize(520, 520)
        << QPoint(kCoordinateLimit, kCoordinateLimit) << 1.0;
    // Text is not converted in JSON, so the scale stays 1.0. The native rows differ, since that
    // store holds its numbers as text.
    QTest::newRow("json: scale as text")
        << Place::Json << QByteArray(R"({"scale": "2.0", "mode": "digital"})") << card << home
        << 1.0;
    QTest::newRow("json: scale 1e9, opacity 7, window_x 1e12")
        << Place::Json
        << QByteArray(R"({"mode": "digital", "scale": 1e9, "opacity": 7, "window_x": 1e12})")
        << kLargestWindow << QPoint(kCoordinateLimit, 100) << 1.0;
    QTest::newRow("json: flash_duration abc, intensity null")
        << Place::Json
        << QByteArray(R"({"mode": "digital", "flash_duration": "abc", "flash_intensity": null})")
        << card << home << 1.0;
}

void TestBadSettings::window_survives_hand_edited_values() {
    QFETCH(Place, place);
    QFETCH(QByteArray, content);
    QFETCH(QSize, size);
    QFETCH(QPoint, position);
    QFETCH(double, opacity);

    if (place == Place::Native) {
        write_file(native_store_file(), content);
    } else {
        // A folder where the store's file belongs: the store cannot be read, the backup speaks.
        QVERIFY(QDir().mkpath(native_store_file()));
        write_file(SETTINGS_FILE(), content);
    }

    // Created after the files are in place, so that it loads them. Whatever they lack or spoil,
    // all the known keys must be there afterwards.
    SettingsManager sm;
    for (const auto& [key, value] : DEFAULT_SETTINGS.items())
        QVERIFY2(sm.all().contains(key), key.c_str());

    // Captured by reference below, so raising it moves the window's second clock without waiting.
    // The time of day stays fixed.
    double now = 1000.0;
    const QDateTime top_of_the_hour(QDate(2026, 6, 1), QTime(15, 0, 0, 200));
    WatchWindow w(sm, WindowClocks{[&] { return top_of_the_hour; },
                                   [&] {
                                       return now;
                                   }});
    QCOMPARE(w.geometry().size(), size);
    QCOMPARE(w.geometry().topLeft(), position);
    // The window keeps its opacity in 8 bits.
    QVERIFY2(std::abs(w.windowOpacity() - opacity) <= 1.0 / 255,
             qPrintable(QString::number(w.windowOpacity())));
    QVERIFY2(sanity_problem(w).isEmpty(), qPrintable(sanity_problem(w)));

    w._on_tick();
    // grab() paints the window into a pixmap, so the paint code runs on these settings although
    // the window is never shown.
    QVERIFY(!w.grab().isNull());
    // An alert of the stored length, whether or not the stored schedule raised one, painted at
    // its start and 0.75 s in.
    w.trigger_visual_flash();
    QVERIFY(w.flash_active());
    QVERIFY(!w.grab().isNull());
    now += 0.75;
    QVERIFY(!w.grab().isNull());

    // Whatever the double-click changes, the window must stay within its bounds, and so must it
    // after the placement that follows.
    double_click(w);
    QVERIFY2(sanity_problem(w).isEmpty(), qPrintable(sanity_problem(w)));
    w._apply_geometry(true);
    QVERIFY2(sanity_problem(w).isEmpty(), qPrintable(sanity_problem(w)));
    w._on_tick();
    QVERIFY(!w.grab().isNull());

    // The window's own writes leave both places loadable and whole.
    QFile backup(SETTINGS_FILE());
    QVERIFY(backup.open(QIODevice::ReadOnly));
    // With exceptions turned off, damaged text gives a discarded value, which is_object() then
    // rejects.
    const Map written = Map::parse(backup.readAll().toStdString(), nullptr, false);
    QVERIFY(written.is_object());
    QCOMPARE(written.size(), SETTING_COUNT);
}

VELVIX_TEST_MAIN(TestBadSettings, QApplication)
#include "tst_bad_settings.moc"
