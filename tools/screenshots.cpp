// Renders the README's pictures of the right-click menu and the two dialogs from the real
// widgets, off screen, at the toolkit's fonts with the program's font stand-ins, so they can
// be made again on any machine without a display.
//
//   velvix_screenshots [output-folder]      (default: docs/images)
//
// Writes <output-folder>/menu.png, settings.png, settings-alarms.png and about.png. The settings
// come from a fresh temporary home, never from the user's own.

#include "velvix/core/asset_paths.h"
#include "velvix/core/platform_choice.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"
#include "velvix/dialogs/about_dialog.h"
#include "velvix/dialogs/settings_dialog.h"
#include "velvix/faces/font_substitutes.h"
#include "velvix/window/watch_window.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

namespace velvix {
namespace {

// The gallery's moment: ten past ten frames the face, a Wednesday fills the weekday line.
const QDateTime kMoment(QDate(2026, 9, 30), QTime(10, 9, 30));

constexpr QSize kDesktopSize(800, 810);
// Room left below the lowest popup, for its shadow.
constexpr int kMenuMargin = 24;
constexpr QPoint kGadgetAt(36, 36);
// Where the right-click lands, in the gadget's own coordinates.
constexpr QPoint kClickInGadget(236, 118);
constexpr int kSubMenuOverlap = 4;

QImage desktop_backdrop(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient base(0, 0, size.width(), size.height());
    base.setColorAt(0.0, QColor(0x1E, 0x29, 0x3B));
    base.setColorAt(1.0, QColor(0x0B, 0x10, 0x1C));
    painter.fillRect(image.rect(), base);
    QRadialGradient light(QPointF(size.width() * 0.75, size.height() * 0.15), size.width() * 0.8);
    light.setColorAt(0.0, QColor(0x38, 0xBD, 0xF8, 34));
    light.setColorAt(1.0, QColor(0x38, 0xBD, 0xF8, 0));
    painter.fillRect(image.rect(), light);
    return image;
}

// A soft shadow below a popup, as a compositing desktop draws one.
void paint_shadow(QPainter& painter, const QRect& popup) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int spread = 10; spread >= 1; --spread) {
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(QRectF(popup.adjusted(-spread, -spread + 4, spread, spread + 4)),
                                8 + spread, 8 + spread);
    }
    painter.restore();
}

// Shows the popup off screen at `at` so that it is laid out and polished as on a desktop,
// with `selected` drawn as under the pointer.
QPixmap popup_picture(QMenu& menu, QPoint at, QAction* selected) {
    menu.popup(at);
    if (selected)
        menu.setActiveAction(selected);
    QCoreApplication::processEvents();
    return menu.grab();
}

QImage menu_picture(WatchWindow& window) {
    const std::unique_ptr<QMenu> menu = window._build_context_menu();
    auto* sizes = menu->findChild<QMenu*>(QStringLiteral("menu_scale"));
    if (!sizes)
        return {};
    QAction* size_entry = sizes->menuAction();
    const QPoint menu_at = kGadgetAt + kClickInGadget;
    const QPixmap top = popup_picture(*menu, menu_at, size_entry);
    const QPixmap sub = popup_picture(
        *sizes, menu_at, sizes->findChild<QAction*>(QStringLiteral("action_scale_125")));
    // Beside the top menu with its first entry level with the entry that opened it, as the
    // toolkit places a sub-menu.
    const int first_entry_top = sizes->actionGeometry(sizes->actions().first()).top();
    const QPoint sizes_at(menu_at.x() + top.width() - kSubMenuOverlap,
                          menu_at.y() + menu->actionGeometry(size_entry).top() - first_entry_top);
    menu->hide();
    sizes->hide();

    // Tall enough for the whole menu, whatever entries it has grown.
    const int bottom = std::max(menu_at.y() + top.height(), sizes_at.y() + sub.height());
    QImage desktop = desktop_backdrop(
        QSize(kDesktopSize.width(), std::max(kDesktopSize.height(), bottom + kMenuMargin)));
    QPainter painter(&desktop);
    painter.drawPixmap(kGadgetAt, window.grab());
    paint_shadow(painter, QRect(menu_at, top.size()));
    painter.drawPixmap(menu_at, top);
    paint_shadow(painter, QRect(sizes_at, sub.size()));
    painter.drawPixmap(sizes_at, sub);
    return desktop;
}

QImage dialog_picture(QDialog& dialog) {
    dialog.show();
    QCoreApplication::processEvents();
    const QImage image = dialog.grab().toImage();
    dialog.hide();
    return image;
}

bool save(const QImage& image, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    if (!image.isNull() && image.save(path, "PNG")) {
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
        return true;
    }
    std::fprintf(stderr, "velvix_screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace
} // namespace velvix

int main(int argc, char** argv) {
    using namespace velvix;

    velvix::default_to_offscreen_platform();
    // Before any settings store exists: the pictures show the defaults, and the user's own
    // settings are neither read nor written.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "velvix_screenshots: cannot create a temporary home folder\n");
        return 1;
    }
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    QString reason;
    if (!ensure_app_data_dir(&reason)) {
        std::fprintf(stderr, "velvix_screenshots: %s\n", qPrintable(reason));
        return 1;
    }
    resolve_asset_paths();

    QApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velvix_screenshots"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders the menu and the dialogs of Velvix for the README."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("output-folder"),
                                 QStringLiteral("Where to write the pictures (docs/images)."));
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    const QDir folder(positional.isEmpty() ? QStringLiteral("docs/images") : positional.first());
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "velvix_screenshots: cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }

    register_font_substitutes();
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 10));

    SettingsManager store;
    WatchWindow window(store, WindowClocks{[] { return kMoment; }, {}});
    window.tick_timer()->stop();

    bool ok = save(menu_picture(window), folder, QStringLiteral("menu.png"));
    {
        SettingsDialog settings(store, &window);
        ok = save(dialog_picture(settings), folder, QStringLiteral("settings.png")) && ok;
    }
    {
        // The alarms page with two alarms, one of them for weekdays, the other off.
        store.preview(nlohmann::ordered_json{
            {"alarms", R"([{"time":"07:30","days":[1,2,3,4,5],"label":"Stand-up","enabled":true},)"
                       R"({"time":"09:00","days":[6,7],"label":"Weekend run","enabled":false}])"}});
        SettingsDialog settings(store, &window);
        settings.show_alarms();
        ok = save(dialog_picture(settings), folder, QStringLiteral("settings-alarms.png")) && ok;
        store.end_preview();
    }
    {
        AboutDialog about(&window);
        ok = save(dialog_picture(about), folder, QStringLiteral("about.png")) && ok;
    }
    return ok ? 0 : 1;
}
