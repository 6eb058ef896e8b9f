#include "velvix/window/application_setup.h"

#include "velvix/core/asset_paths.h"
#include "velvix/core/identity.h"
#include "velvix/faces/font_substitutes.h"

#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QThreadPool>

namespace velvix {

void use_gadget_fonts() {
    register_font_substitutes();
    QGuiApplication::setFont(QFont(QStringLiteral("Segoe UI"), 10));
}

void configure_application() {
    // Qt 6.4's raster engine cuts every fill of 96 spans or more into parts for the
    // global thread pool and waits for them. For a face this small the thread wake-ups cost
    // more than the fill and keep other cores busy 62 times a second; with one worker each
    // fill wakes a single thread. Nothing else in the program uses the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QGuiApplication::setApplicationName(APP_NAME);
    QGuiApplication::setOrganizationName(ORGANIZATION_NAME);
    // The name of the installed desktop entry, by which Wayland desktops and task managers
    // give the window its menu entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.quorvane.Velvix"));
    if (QFileInfo(ICON_PATH()).isFile())
        QGuiApplication::setWindowIcon(QIcon(ICON_PATH()));
    use_gadget_fonts();
}

} // namespace velvix
