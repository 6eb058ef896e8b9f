#include "velvix/config.h"
#include "velvix/core/settings_manager.h"
#include "velvix/ui/font_substitutes.h"
#include "velvix/ui/watch_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QThreadPool>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace velvix;

    QString reason;
    if (!ensure_app_data_dir(&reason)) {
        // The one message the program ever prints: without the folder no setting can be kept,
        // and a silent exit would leave the user nothing to act on.
        const QString line = QStringLiteral("velvix: cannot create the settings folder %1: %2\n")
                                 .arg(APP_DATA_DIR(), reason);
        std::fputs(line.toLocal8Bit().constData(), stderr);
        return 1;
    }
    resolve_asset_paths();

    // Qt 6 scales for high DPI by itself; the Qt 5 attributes for it are not set.
    QApplication app(argc, argv);
    // Qt 6.4's raster engine cuts every fill of 96 spans or more into parts for the
    // global thread pool and waits for them. For a face this small the thread wake-ups cost
    // more than the fill and keep other cores busy 62 times a second; with one worker each
    // fill wakes a single thread. Nothing else in the program uses the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QApplication::setApplicationName(APP_NAME);
    QApplication::setOrganizationName(ORGANIZATION_NAME);
    if (QFileInfo(ICON_PATH()).isFile())
        QApplication::setWindowIcon(QIcon(ICON_PATH()));

    register_font_substitutes();
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 10));

    SettingsManager store;
    WatchWindow window(store);
    window.show();
    return QApplication::exec();
}
