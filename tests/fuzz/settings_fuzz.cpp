#include "fuzz/settings_fuzz.h"

#include "support/test_home.h"

#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"
#include "velvix/faces/font_substitutes.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace velvix::fuzz {

namespace {

void require_every_key(const SettingsManager::Map& map, const char* where) {
    if (!map.is_object())
        fail(where);
    for (const auto& [key, value] : DEFAULT_SETTINGS.items()) {
        if (!map.contains(key)) {
            std::fprintf(stderr, "%s lacks the key %s\n", where, key.c_str());
            fail(where);
        }
    }
}

} // namespace

void initialise() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives until the process ends: every input uses this home.
    static velvix::test::TemporaryHome home;
    static int argc = 1;
    static char name[] = "velvix_settings_fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed, as fuzz targets keep their set-up: at exit the toolkit's own globals,
    // among them the per-thread font cache, may already be gone when a static application would
    // be destroyed, and its font engines would then be reported as leaked. Left in place they
    // stay reachable, while whatever an input leaks is still found.
    static QApplication* const app = new QApplication(argc, argv);
    Q_UNUSED(app);
    register_font_substitutes();
    QDir().mkpath(APP_DATA_DIR());
}

void load_and_show() {
    SettingsManager sm;
    require_every_key(sm.all(), "the loaded map");

    double now = 500.0;
    const QDateTime top_of_the_hour(QDate(2026, 6, 1), QTime(15, 0, 0, 250));
    {
        WatchWindow window(sm, WindowClocks{[&] { return top_of_the_hour; },
                                            [&] {
                                                return now;
                                            }});
        window._on_tick();
        now += 0.6;
        if (window.grab().isNull())
            fail("the paint gave no picture");
    }
    require_every_key(sm.all(), "the map after the window ran");

    // The window saved its position; the backup it wrote must read back whole.
    QFile backup(SETTINGS_FILE());
    if (QFileInfo(APP_DATA_DIR()).isDir() && backup.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = backup.readAll();
        require_every_key(
            SettingsManager::Map::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false),
            "the saved backup");
    }
}

} // namespace velvix::fuzz
