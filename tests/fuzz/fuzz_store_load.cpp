#include "fuzz/store_inputs.h"
#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <nlohmann/json.hpp>

// The settings load alone, without a window, so that a run reaches a million inputs. Input: one
// byte of choices, then the bytes of one store's file. The low bit puts the bytes in the JSON
// backup instead of the native store; the next bit puts a complete file in the other place.
// The application object is a QGuiApplication because the native store can hold pictures.

namespace {

using namespace velvix;

void require_every_key(const SettingsManager::Map& map, const char* where) {
    if (!map.is_object())
        fuzz::fail(where);
    for (const auto& [key, value] : DEFAULT_SETTINGS.items()) {
        if (!map.contains(key)) {
            std::fprintf(stderr, "%s lacks the key %s\n", where, key.c_str());
            fuzz::fail(where);
        }
    }
}

QByteArray native_text(const SettingsManager::Map& settings) {
    QByteArray text = "[General]\n";
    for (const auto& [key, value] : settings.items()) {
        const std::string shown = value.is_string() ? value.get<std::string>() : value.dump();
        text += QByteArray::fromStdString(key + "=" + shown + "\n");
    }
    return text;
}

SettingsManager::Map complete_settings() {
    SettingsManager::Map settings = DEFAULT_SETTINGS;
    settings["mode"] = "analog";
    settings["scale"] = 1.25;
    return settings;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static test::TemporaryHome home;
    static int argc = 1;
    static char name[] = "velvix_store_load_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    QDir().mkpath(APP_DATA_DIR());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t choices = size > 0 ? data[0] : 0;
    const bool into_backup = (choices & 1) != 0;
    const bool other_complete = (choices & 2) != 0;
    const QByteArray bytes = size > 0 ? QByteArray(reinterpret_cast<const char*>(data + 1),
                                                   static_cast<qsizetype>(size - 1))
                                      : QByteArray();

    test::forget_native_store();
    const QString native = test::native_store_file();
    const SettingsManager::Map settings = complete_settings();
    if (into_backup) {
        fuzz::replace_file(SETTINGS_FILE(), bytes);
        if (other_complete)
            fuzz::replace_file(native, native_text(settings));
    } else {
        if (other_complete)
            fuzz::replace_file(SETTINGS_FILE(), SettingsManager::to_json_file_bytes(settings));
        else
            test::remove_path(SETTINGS_FILE());
        fuzz::replace_file(native, bytes);
    }

    const SettingsManager loaded;
    require_every_key(loaded.all(), "the loaded map");
    // A store with no key of the table gives way to a complete backup.
    if (!into_backup && other_complete && bytes.isEmpty() &&
        loaded.held(settings::scale) != settings["scale"])
        fuzz::fail("an empty store did not give way to the backup");
    return 0;
}
