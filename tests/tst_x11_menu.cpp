#include "support/test_home.h"
#include "support/x11_session.h"

#include "velvix/core/settings_manager.h"
#include "velvix/dialogs/settings_dialog.h"
#include "velvix/faces/font_substitutes.h"
#include "velvix/window/watch_window.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <nlohmann/json.hpp>

using namespace velvix::test;

namespace {

const QString kBinary = QStringLiteral(VELVIX_BINARY);
const QString kGadgetName = QStringLiteral("Velvix");
const QString kSettingsName = QStringLiteral("Velvix - Settings & Theme Studio");
const QString kAboutName = QStringLiteral("About Velvix");

constexpr QRect kFirstStart(100, 100, 340, 140);
// Right-clicks land here, well inside the card, so every menu fits below the pointer.
constexpr QPoint kInsideCard(130, 115);
// Where no test puts a window.
constexpr QPoint kParking(1270, 790);

const QColor kMenuBackground(0x11, 0x18, 0x27);
const QColor kApplyBackground(0x25, 0x63, 0xEB);
constexpr int kTolerance = 6;

QStringList repeated(const QString& key, qsizetype times) {
    return QStringList(times, key);
}

// The entries the keyboard walks through: separators are skipped.
QList<QAction*> selectable(const QMenu& menu) {
    QList<QAction*> entries;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && action->isVisible() && action->isEnabled())
            entries << action;
    }
    return entries;
}

// The keys that choose the entry of that object name from a fresh opening, where nothing is
// selected yet: Down selects the first entry and Up the last; Right opens a sub-menu on its
// first entry. They are counted on the menu the gadget builds, laid out here for a first
// start, so that an entry added above does not send the keys elsewhere. Empty when no entry
// has the name.
QStringList keys_to_choose(const QString& name) {
    velvix::SettingsManager store;
    store.set(velvix::settings::mode, QStringLiteral("digital"));
    velvix::WatchWindow window(store);
    const std::unique_ptr<QMenu> menu = window._build_context_menu();
    const QList<QAction*> top = selectable(*menu);
    for (qsizetype at = 0; at < top.size(); ++at) {
        const QStringList down = repeated(QStringLiteral("Down"), at + 1);
        if (top.at(at)->objectName() == name) {
            const QStringList up = repeated(QStringLiteral("Up"), top.size() - at);
            return (up.size() < down.size() ? up : down) + QStringList{QStringLiteral("Return")};
        }
        const QMenu* sub = top.at(at)->menu();
        if (!sub)
            continue;
        const QList<QAction*> inside = selectable(*sub);
        for (qsizetype index = 0; index < inside.size(); ++index) {
            if (inside.at(index)->objectName() == name)
                return down + QStringList{QStringLiteral("Right")} +
                           repeated(QStringLiteral("Down"), index)
                       << QStringLiteral("Return");
        }
    }
    return {};
}

struct SeenWindow {
    WindowId id = 0;
    QRect geometry;
    QString name;
};

// Every viewable window of a process, as the X server has them.
Outcome<QList<SeenWindow>> viewable_windows(const X11Session& session, qint64 pid) {
    using Result = Outcome<QList<SeenWindow>>;
    const auto found = session.windows_of(pid);
    if (!found)
        return Result::fail(found.error());
    QList<SeenWindow> windows;
    for (const WindowId id : *found) {
        const auto state = session.map_state(id);
        if (!state || *state != QStringLiteral("IsViewable"))
            continue;
        const auto geometry = session.client_geometry(id);
        const auto name = session.window_name(id);
        if (geometry && name)
            windows << SeenWindow{id, *geometry, *name};
    }
    return Result::ok(windows);
}

QString describe(const QList<SeenWindow>& windows) {
    QStringList parts;
    for (const SeenWindow& window : windows) {
        parts << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
                     .arg(window.id)
                     .arg(window.name)
                     .arg(window.geometry.x())
                     .arg(window.geometry.y())
                     .arg(window.geometry.width())
                     .arg(window.geometry.height());
    }
    return parts.isEmpty() ? QStringLiteral("no viewable window")
                           : parts.join(QStringLiteral("; "));
}

const SeenWindow* named(const QList<SeenWindow>& windows, const QString& name) {
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [&](const SeenWindow& window) { return window.name == name; });
    return found == windows.end() ? nullptr : &*found;
}

enum class Presence { Shown, Gone };

// The viewable windows of the process once one named `name` is shown, or none is; the last
// ones seen either way.
Outcome<QList<SeenWindow>> wait_for_presence(const X11Session& session, qint64 pid,
                                             const QString& name, Presence presence) {
    return poll_until([&] { return viewable_windows(session, pid); },
                      [&](const QList<SeenWindow>& seen) {
                          return (named(seen, name) != nullptr) == (presence == Presence::Shown);
                      });
}

// The viewable window of the process named `name`, once there is one.
Outcome<SeenWindow> wait_for_named(const X11Session& session, qint64 pid, const QString& name) {
    const auto windows = wait_for_presence(session, pid, name, Presence::Shown);
    if (!windows)
        return Outcome<SeenWindow>::fail(windows.error());
    if (const SeenWindow* window = named(*windows, name))
        return Outcome<SeenWindow>::ok(*window);
    return Outcome<SeenWindow>::fail(
        QStringLiteral("no window \"%1\": %2").arg(name, describe(*windows)));
}

Status wait_until_gone(const X11Session& session, qint64 pid, const QString& name) {
    const auto windows = wait_for_presence(session, pid, name, Presence::Gone);
    if (!windows)
        return Status::fail(windows.error());
    if (named(*windows, name))
        return Status::fail(
            QStringLiteral("\"%1\" is still shown: %2").arg(name, describe(*windows)));
    return Status::ok();
}

// The strip inside the menu's border and above its first entry, where nothing but the menu's
// background is drawn, for a menu whose top-left corner is at `corner`.
QRect menu_padding(QPoint corner) {
    return {corner + QPoint(12, 3), QSize(60, 3)};
}

bool menu_painted_at(const QImage& screen, QPoint corner) {
    const QRect strip = menu_padding(corner);
    return count_pixels_near(screen, strip, kMenuBackground, kTolerance) ==
           strip.width() * strip.height();
}

// The settings dialog laid out here, at the same fonts as the gadget's, which tells where the
// controls of the one the gadget shows are.
class SettingsLayout {
public:
    SettingsLayout()
        : m_dialog(m_store) {
        m_dialog.show();
        (void)QTest::qWaitForWindowExposed(&m_dialog);
    }

    QSize size() const { return m_dialog.size(); }
    const QWidget* find(const QString& name) const { return m_dialog.findChild<QWidget*>(name); }
    // A point of `control`, from the dialog's top-left corner.
    QPoint point_in(const QWidget& control, QPoint at) const {
        return control.mapTo(&m_dialog, at);
    }
    QPoint centre_of(const QString& name) const {
        const QWidget* control = find(name);
        return control ? point_in(*control, control->rect().center()) : QPoint(-1, -1);
    }

private:
    velvix::SettingsManager m_store;
    velvix::SettingsDialog m_dialog;
};

bool stores(const nlohmann::ordered_json& json, const char* key,
            const nlohmann::ordered_json& value) {
    const auto found = json.find(key);
    return found != json.end() && *found == value;
}

} // namespace

class TestX11Menu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void right_click_opens_the_menu_at_the_pointer();
    void medium_size_gives_425_by_175_about_the_old_centre();
    void clearing_always_on_top_keeps_the_window_mapped();
    void exit_ends_the_program_with_status_zero();
    void settings_dialog_apply_with_the_other_mode_resizes_the_window();
    void settings_dialog_previews_and_discard_puts_the_gadget_back();
    void about_dialog_opens_beside_the_gadget_and_closes();
    void visit_without_a_browser_shows_the_address_beside_the_gadget();
    void menu_and_settings_fit_a_short_screen();

private:
    Status move_pointer(QPoint to) const;
    // Right-clicks at `at` and waits until the menu is painted there, so keys reach it.
    Status open_menu(QPoint at) const;
    Status press_keys(const QStringList& keys) const;
    // Opens the menu inside the card and walks it with `keys`.
    Status choose_from_menu(const QStringList& keys) const;
    // Opens the settings from the menu of a gadget at its first place, once it is there.
    Outcome<SeenWindow> open_settings(const GadgetProcess& gadget) const;
    Status click(QPoint at) const;

    X11Session m_session;
};

void TestX11Menu::initTestCase() {
    VERIFY_OK(m_session.start());
    // The dialog is laid out here as the gadget lays it out, to know where its controls are.
    velvix::register_font_substitutes();
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 10));
}

Status TestX11Menu::move_pointer(QPoint to) const {
    // A synchronous move waits for the pointer to move, which it never does when it is
    // already there, as after the last test's right-click; so it leaves for a corner first.
    if (const Status parked = m_session.move_pointer(kParking); !parked)
        return parked;
    return m_session.move_pointer(to);
}

Status TestX11Menu::open_menu(QPoint at) const {
    if (const Status moved = move_pointer(at); !moved)
        return moved;
    if (const Status pressed = m_session.press(MouseButton::Right); !pressed)
        return pressed;
    if (const Status released = m_session.release(MouseButton::Right); !released)
        return released;
    const auto screen = poll_until([&] { return m_session.screenshot(); },
                                   [&](const QImage& image) { return menu_painted_at(image, at); });
    if (!screen)
        return Status::fail(screen.error());
    if (!menu_painted_at(*screen, at))
        return Status::fail(QStringLiteral("no menu painted at %1,%2").arg(at.x()).arg(at.y()));
    return Status::ok();
}

Status TestX11Menu::press_keys(const QStringList& keys) const {
    const auto done = m_session.run_tool(
        QStringLiteral("xdotool"),
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + keys);
    return done ? Status::ok() : Status::fail(done.error());
}

Status TestX11Menu::choose_from_menu(const QStringList& keys) const {
    if (keys.isEmpty())
        return Status::fail(QStringLiteral("no menu entry of that name"));
    if (const Status opened = open_menu(kInsideCard); !opened)
        return opened;
    return press_keys(keys);
}

Outcome<SeenWindow> TestX11Menu::open_settings(const GadgetProcess& gadget) const {
    if (const auto placed = m_session.wait_for_geometry(gadget.window(), kFirstStart); !placed)
        return Outcome<SeenWindow>::fail(placed.error());
    if (const Status chosen = choose_from_menu(keys_to_choose(QStringLiteral("action_settings")));
        !chosen)
        return Outcome<SeenWindow>::fail(chosen.error());
    return wait_for_named(m_session, gadget.pid(), kSettingsName);
}

Status TestX11Menu::click(QPoint at) const {
    if (const Status moved = move_pointer(at); !moved)
        return moved;
    if (const Status pressed = m_session.press(MouseButton::Left); !pressed)
        return pressed;
    return m_session.release(MouseButton::Left);
}

void TestX11Menu::right_click_opens_the_menu_at_the_pointer() {
    GadgetHome home;
    VERIFY_OK(home.write_native_store("[General]\nwindow_x=100\nwindow_y=40\n"));
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    const QRect card(100, 40, 340, 140);
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), card));

    const QPoint pointer = card.topLeft() + QPoint(60, 30);
    VERIFY_OK(open_menu(pointer));

    // The popup is a window of the gadget's own, with its corner at the pointer.
    const auto windows = viewable_windows(m_session, gadget.pid());
    VERIFY_OK(windows);
    const auto popup = std::find_if(windows->begin(), windows->end(), [&](const SeenWindow& w) {
        return w.id != gadget.window() && w.geometry.topLeft() == pointer;
    });
    QVERIFY2(popup != windows->end(), qPrintable(describe(*windows)));
    QVERIFY2(popup->geometry.height() > card.height(), qPrintable(describe(*windows)));

    const auto screen = m_session.screenshot();
    VERIFY_OK(screen);
    QVERIFY(menu_painted_at(*screen, pointer));
    // Left of the pointer the card still shows, not the menu.
    const QRect card_strip(pointer + QPoint(-40, 3), QSize(30, 3));
    QCOMPARE(count_pixels_near(*screen, card_strip, kMenuBackground, kTolerance), 0);

    // Dismissing leaves the window where it was.
    VERIFY_OK(press_keys({QStringLiteral("Escape")}));
    VERIFY_OK(poll_until([&] { return viewable_windows(m_session, gadget.pid()); },
                         [&](const QList<SeenWindow>& seen) { return seen.size() == 1; }));
    const auto after = m_session.client_geometry(gadget.window());
    VERIFY_OK(after);
    QCOMPARE(*after, card);
}

void TestX11Menu::medium_size_gives_425_by_175_about_the_old_centre() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), kFirstStart));

    VERIFY_OK(choose_from_menu(keys_to_choose(QStringLiteral("action_scale_125"))));

    // About the old centre (270, 170); the half pixel of the width goes toward zero.
    const QRect medium(58, 83, 425, 175);
    const auto geometry = m_session.wait_for_geometry(gadget.window(), medium);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, medium);
    const auto settings = home.wait_for_settings_json([](const nlohmann::ordered_json& json) {
        return stores(json, "scale", 1.25) && stores(json, "window_x", 56) &&
               stores(json, "window_y", 81);
    });
    VERIFY_OK(settings);
    QVERIFY2(stores(*settings, "scale", 1.25), settings->dump().c_str());
}

void TestX11Menu::clearing_always_on_top_keeps_the_window_mapped() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    const auto above =
        m_session.wait_for_net_wm_state(gadget.window(), QStringLiteral("_NET_WM_STATE_ABOVE"));
    VERIFY_OK(above);
    QVERIFY(above->contains(QStringLiteral("_NET_WM_STATE_ABOVE")));

    VERIFY_OK(choose_from_menu(keys_to_choose(QStringLiteral("action_always_on_top"))));

    // New flags give the gadget a new native window; it is looked up again by its name.
    const auto settings = home.wait_for_settings_json(
        [](const nlohmann::ordered_json& json) { return stores(json, "always_on_top", false); });
    VERIFY_OK(settings);
    QVERIFY2(stores(*settings, "always_on_top", false), settings->dump().c_str());
    const auto windows =
        poll_until([&] { return viewable_windows(m_session, gadget.pid()); },
                   [&](const QList<SeenWindow>& seen) {
                       if (seen.size() != 1 || seen.first().name != kGadgetName)
                           return false;
                       const auto atoms = m_session.net_wm_state(seen.first().id);
                       return atoms && !atoms->contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
                   });
    VERIFY_OK(windows);
    QVERIFY2(windows->size() == 1 && windows->first().name == kGadgetName,
             qPrintable(describe(*windows)));
    const WindowId shown = windows->first().id;
    const auto state = m_session.net_wm_state(shown);
    VERIFY_OK(state);
    QVERIFY2(!state->contains(QStringLiteral("_NET_WM_STATE_ABOVE")),
             qPrintable(state->join(QStringLiteral(", "))));
    // The new native window is a desktop gadget as the first one was.
    for (const char* atom : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        QVERIFY2(state->contains(QLatin1String(atom)),
                 qPrintable(state->join(QStringLiteral(", "))));
    const auto mapped = m_session.map_state(shown);
    VERIFY_OK(mapped);
    QCOMPARE(*mapped, QStringLiteral("IsViewable"));
    QCOMPARE(windows->first().geometry, kFirstStart);
}

void TestX11Menu::exit_ends_the_program_with_status_zero() {
    GadgetHome home;
    const QString status_file = home.path() + QStringLiteral("/exit-status");
    GadgetProcess gadget(m_session, home, kBinary);
    // A shell that runs the gadget as its child and notes how it ended.
    gadget.set_launcher({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                         QStringLiteral("\"$1\"; echo $? > \"$0\""), status_file});
    VERIFY_OK(gadget.start());

    VERIFY_OK(choose_from_menu(keys_to_choose(QStringLiteral("action_exit"))));

    const auto status = poll_until(
        [&]() -> Outcome<QByteArray> {
            QFile file(status_file);
            if (!file.open(QIODevice::ReadOnly))
                return Outcome<QByteArray>::fail(QStringLiteral("the gadget is still running"));
            return Outcome<QByteArray>::ok(file.readAll());
        },
        [](const QByteArray& text) { return text.endsWith('\n'); });
    QVERIFY2(static_cast<bool>(status),
             qPrintable(status.error() + QLatin1Char('\n') + gadget.log()));
    QCOMPARE(status->trimmed(), QByteArray("0"));
}

void TestX11Menu::settings_dialog_apply_with_the_other_mode_resizes_the_window() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    const auto shown = open_settings(gadget);
    VERIFY_OK(shown);
    // Beside the card, so what Apply and the test buttons do shows.
    QVERIFY(!shown->geometry.intersects(kFirstStart));

    const SettingsLayout layout;
    QCOMPARE(shown->geometry.size(), layout.size());
    const QPoint analog_at =
        shown->geometry.topLeft() + layout.centre_of(QStringLiteral("rb_analog"));
    // In the button's padding above its text, where only its background shows.
    const auto* apply = layout.find(QStringLiteral("btn_apply"));
    QVERIFY(apply);
    const QPoint apply_at =
        shown->geometry.topLeft() + layout.point_in(*apply, {apply->width() / 2, 3});

    const auto screen = poll_until([&] { return m_session.screenshot(); },
                                   [&](const QImage& image) {
                                       return colour_distance(image.pixelColor(apply_at),
                                                              kApplyBackground) <= kTolerance;
                                   });
    VERIFY_OK(screen);
    QVERIFY2(colour_distance(screen->pixelColor(apply_at), kApplyBackground) <= kTolerance,
             qPrintable(QStringLiteral("no Apply button at %1,%2 (%3)")
                            .arg(apply_at.x())
                            .arg(apply_at.y())
                            .arg(screen->pixelColor(apply_at).name())));

    VERIFY_OK(click(analog_at));
    VERIFY_OK(click(apply_at));
    // The dial about the card's centre, as a double-click would give it.
    const QRect dial(140, 40, 260, 260);
    const auto geometry = m_session.wait_for_geometry(gadget.window(), dial);
    VERIFY_OK(geometry);
    QCOMPARE(*geometry, dial);
    const auto settings = home.wait_for_settings_json(
        [](const nlohmann::ordered_json& json) { return stores(json, "mode", "analog"); });
    VERIFY_OK(settings);
    QVERIFY2(stores(*settings, "mode", "analog"), settings->dump().c_str());

    // Apply leaves the dialog open; Escape closes it.
    VERIFY_OK(wait_for_named(m_session, gadget.pid(), kSettingsName));
    VERIFY_OK(press_keys({QStringLiteral("Escape")}));
    VERIFY_OK(wait_until_gone(m_session, gadget.pid(), kSettingsName));
}

// The choice shows on the gadget before Apply; Escape asks, and Discard puts the gadget back
// as stored, with nothing written.
void TestX11Menu::settings_dialog_previews_and_discard_puts_the_gadget_back() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());
    const auto shown = open_settings(gadget);
    VERIFY_OK(shown);
    const QPoint analog_at =
        shown->geometry.topLeft() + SettingsLayout().centre_of(QStringLiteral("rb_analog"));

    VERIFY_OK(click(analog_at));
    const QRect dial(140, 40, 260, 260);
    const auto previewed = m_session.wait_for_geometry(gadget.window(), dial);
    VERIFY_OK(previewed);
    QCOMPARE(*previewed, dial);
    const auto before = home.read_settings_json();
    VERIFY_OK(before);
    QVERIFY2(stores(*before, "mode", "digital"), before->dump().c_str());

    VERIFY_OK(press_keys({QStringLiteral("Escape")}));
    const auto asked =
        poll_until([&] { return viewable_windows(m_session, gadget.pid()); },
                   [](const QList<SeenWindow>& seen) {
                       return std::count_if(seen.begin(), seen.end(), [](const SeenWindow& window) {
                                  return window.name == kSettingsName;
                              }) == 2;
                   });
    VERIFY_OK(asked);
    VERIFY_OK(press_keys({QStringLiteral("alt+d")}));
    VERIFY_OK(wait_until_gone(m_session, gadget.pid(), kSettingsName));
    const auto back = m_session.wait_for_geometry(gadget.window(), kFirstStart);
    VERIFY_OK(back);
    QCOMPARE(*back, kFirstStart);
    const auto after = home.read_settings_json();
    VERIFY_OK(after);
    QVERIFY2(stores(*after, "mode", "digital") && stores(*after, "window_x", 100),
             after->dump().c_str());
}

void TestX11Menu::about_dialog_opens_beside_the_gadget_and_closes() {
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    VERIFY_OK(gadget.start());

    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), kFirstStart));
    VERIFY_OK(choose_from_menu(keys_to_choose(QStringLiteral("action_about"))));
    const auto shown = wait_for_named(m_session, gadget.pid(), kAboutName);
    VERIFY_OK(shown);
    QCOMPARE(shown->geometry.size(), QSize(580, 560));
    // Beside the card, where the screen has room, and wholly on the screen.
    QVERIFY2(shown->geometry.left() > kFirstStart.right() + 12,
             qPrintable(QStringLiteral("the dialog starts at x %1").arg(shown->geometry.left())));
    QVERIFY(QRect(QPoint(0, 0), X11Session::SCREEN_SIZE).contains(shown->geometry));

    VERIFY_OK(press_keys({QStringLiteral("Escape")}));
    VERIFY_OK(wait_until_gone(m_session, gadget.pid(), kAboutName));
    const auto mapped = m_session.map_state(gadget.window());
    VERIFY_OK(mapped);
    QCOMPARE(*mapped, QStringLiteral("IsViewable"));
}

// xdg-open as a desktop without a browser has it: it says so and exits 3.
void TestX11Menu::visit_without_a_browser_shows_the_address_beside_the_gadget() {
    QTemporaryDir bin;
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write(
        "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    opener.close();
    QVERIFY(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    GadgetHome home;
    GadgetProcess gadget(m_session, home, kBinary);
    gadget.set_environment(QStringLiteral("PATH"),
                           bin.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    VERIFY_OK(gadget.start());
    VERIFY_OK(m_session.wait_for_geometry(gadget.window(), kFirstStart));

    VERIFY_OK(choose_from_menu(keys_to_choose(QStringLiteral("action_visit"))));
    const auto windows = poll_until([&] { return viewable_windows(m_session, gadget.pid()); },
                                    [](const QList<SeenWindow>& seen) { return seen.size() >= 2; });
    VERIFY_OK(windows);
    QVERIFY2(windows->size() == 2, qPrintable(describe(*windows)));
    const SeenWindow& box = windows->at(0).id == gadget.window() ? windows->at(1) : windows->at(0);
    QCOMPARE(box.name, QStringLiteral("Velvix"));
    QVERIFY2(!box.geometry.intersects(kFirstStart), qPrintable(describe(*windows)));
    QVERIFY(QRect(QPoint(0, 0), X11Session::SCREEN_SIZE).contains(box.geometry));
    // Dark like the dialogs: the box's background at its bottom-left corner.
    const auto screen = m_session.screenshot();
    VERIFY_OK(screen);
    const QColor corner = screen->pixelColor(box.geometry.bottomLeft() + QPoint(3, -3));
    QVERIFY2(corner.lightness() < 40, qPrintable(corner.name()));
}

void TestX11Menu::menu_and_settings_fit_a_short_screen() {
    // 1600 x 1200 at a scale factor of 2: 800 x 600 logical, shorter than the menu's designed
    // rows and than the settings dialog.
    X11Session screen(QSize(1600, 1200));
    VERIFY_OK(screen.start());
    GadgetHome home;
    GadgetProcess gadget(screen, home, kBinary);
    gadget.set_environment(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    VERIFY_OK(gadget.start());
    VERIFY_OK(screen.wait_for_geometry(gadget.window(), QRect(200, 200, 680, 280)));
    const QRect whole(QPoint(0, 0), QSize(1600, 1200));

    // The same menu laid out here, one column on this process's tall screen, at scale 1.
    velvix::SettingsManager store;
    velvix::WatchWindow window(store);
    const std::unique_ptr<QMenu> reference = window._build_context_menu();
    const int one_column = reference->sizeHint().width();

    const auto right_click = [&](QPoint at) {
        if (const Status moved = screen.move_pointer(at); !moved)
            return moved;
        if (const Status pressed = screen.press(MouseButton::Right); !pressed)
            return pressed;
        return screen.release(MouseButton::Right);
    };
    const auto keys = [&](const QStringList& names) {
        const auto done = screen.run_tool(
            QStringLiteral("xdotool"),
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} +
                names);
        return done ? Status::ok() : Status::fail(done.error());
    };

    VERIFY_OK(right_click(QPoint(260, 230)));
    const auto with_menu =
        poll_until([&] { return viewable_windows(screen, gadget.pid()); },
                   [](const QList<SeenWindow>& seen) { return seen.size() == 2; });
    VERIFY_OK(with_menu);
    QCOMPARE(with_menu->size(), 2);
    const SeenWindow& menu =
        with_menu->at(0).id == gadget.window() ? with_menu->at(1) : with_menu->at(0);
    QVERIFY2(whole.contains(menu.geometry), qPrintable(describe(*with_menu)));
    // Twice the one-column width at scale 2; a second column would double it again.
    QVERIFY2(menu.geometry.width() < 3 * one_column,
             qPrintable(QStringLiteral("%1 wide, one column is %2 at scale 1")
                            .arg(menu.geometry.width())
                            .arg(one_column)));

    VERIFY_OK(keys(keys_to_choose(QStringLiteral("action_settings"))));
    const auto settings = wait_for_named(screen, gadget.pid(), kSettingsName);
    VERIFY_OK(settings);
    QVERIFY2(whole.contains(settings->geometry), qPrintable(describe({*settings})));
    QVERIFY(settings->geometry.height() < 2 * 660);
    VERIFY_OK(keys({QStringLiteral("Escape")}));
    VERIFY_OK(wait_until_gone(screen, gadget.pid(), kSettingsName));
}

VELVIX_TEST_MAIN(TestX11Menu, QApplication)
#include "tst_x11_menu.moc"
