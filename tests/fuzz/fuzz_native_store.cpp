#include "fuzz/settings_fuzz.h"

#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"

// Input: one byte of choices, then the bytes of the native store's file. The low bit of the
// first byte puts a complete backup beside it, which a store that cannot be read, or that a
// full disk cut short, gives way to.

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    velvix::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velvix;
    const bool with_backup = size > 0 && (data[0] & 1) != 0;
    const QByteArray native = size > 0 ? QByteArray(reinterpret_cast<const char*>(data + 1),
                                                    static_cast<qsizetype>(size - 1))
                                       : QByteArray();

    fuzz::forget_native_store();
    fuzz::replace_file(fuzz::native_store_file(), native);
    if (with_backup) {
        SettingsManager::Map backup = DEFAULT_SETTINGS;
        backup["mode"] = "analog";
        backup["scale"] = 1.25;
        fuzz::replace_file(SETTINGS_FILE(), SettingsManager::to_json_file_bytes(backup));
    } else {
        fuzz::remove_path(SETTINGS_FILE());
    }
    fuzz::load_and_show();
    return 0;
}
