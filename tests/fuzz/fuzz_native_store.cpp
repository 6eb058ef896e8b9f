#include "fuzz/settings_fuzz.h"

#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"

#include <nlohmann/json.hpp>
// Input: one byte of choices, then the bytes of the native store's file. The low bit of the
#include <nlohmann/json.hpp>
// first byte puts a complete backup beside it, which a store that cannot be read, or that a
#include <nlohmann/json.hpp>
// full disk cut short, gives way to.
#include <nlohmann/json.hpp>
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
#include <nlohmann/json.hpp>
    velvix::fuzz::initialise();
#include <nlohmann/json.hpp>
    return 0;
#include <nlohmann/json.hpp>
}
#include <nlohmann/json.hpp>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#include <nlohmann/json.hpp>
    using namespace velvix;
#include <nlohmann/json.hpp>
    const bool with_backup = size > 0 && (data[0] & 1) != 0;
#include <nlohmann/json.hpp>
    const QByteArray native = size > 0 ? QByteArray(reinterpret_cast<const char*>(data + 1),
#include <nlohmann/json.hpp>
                                                    static_cast<qsizetype>(size - 1))
#include <nlohmann/json.hpp>
                                       : QByteArray();
#include <nlohmann/json.hpp>
    fuzz::forget_native_store();
#include <nlohmann/json.hpp>
    fuzz::replace_file(fuzz::native_store_file(), native);
#include <nlohmann/json.hpp>
    if (with_backup) {
#include <nlohmann/json.hpp>
        SettingsManager::Map backup = DEFAULT_SETTINGS;
#include <nlohmann/json.hpp>
        backup["mode"] = "analog";
#include <nlohmann/json.hpp>
        backup["scale"] = 1.25;
#include <nlohmann/json.hpp>
        fuzz::replace_file(SETTINGS_FILE(), SettingsManager::to_json_file_bytes(backup));
#include <nlohmann/json.hpp>
    } else {
#include <nlohmann/json.hpp>
        fuzz::remove_path(SETTINGS_FILE());
#include <nlohmann/json.hpp>
    }
#include <nlohmann/json.hpp>
    fuzz::load_and_show();
#include <nlohmann/json.hpp>
    return 0;
#include <nlohmann/json.hpp>
}
