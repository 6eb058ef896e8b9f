// The gadget with an alert that never ends, for measuring what a running alert costs the whole
// process: started like the gadget, in the same settings store, it shows the same window, and
// as soon as one alert ends the next starts, in the stored style, palette, duration and
// intensity. Only this driver does that; the gadget itself is unchanged.
//
//   velvix_alert_window
//
// Measure it next to the gadget and the floor window in the same home, e.g. with the
// "flash_style" of the native store preset to the style of interest.

#include "bench_support.h"

#include "velvix/core/asset_paths.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"
#include "velvix/window/application_setup.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace velvix {
namespace {

class EndlessAlertWindow : public WatchWindow {
public:
    explicit EndlessAlertWindow(SettingsManager& store)
        : WatchWindow(store) {
        // Connected after the window's own tick, so it runs once that tick is done: an alert
        // ended by the last paint restarts before the next one.
        connect(tick_timer(), &QTimer::timeout, this, [this] {
            if (!flash_active())
                trigger_visual_flash(std::nullopt, QStringLiteral("Live Preview"));
        });
    }
};

} // namespace
} // namespace velvix

int main(int argc, char** argv) {
    using namespace velvix;

    QString reason;
    if (!ensure_app_data_dir(&reason)) {
        std::fprintf(stderr, "velvix_alert_window: cannot create %s: %s\n",
                     qPrintable(APP_DATA_DIR()), qPrintable(reason));
        return 1;
    }
    resolve_asset_paths();

    QApplication app(argc, argv);
    configure_application();

    SettingsManager store;
    EndlessAlertWindow window(store);
    window.show();
    return QApplication::exec();
}
