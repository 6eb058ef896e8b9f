#include "fuzz/settings_fuzz.h"

#include "velvix/core/user_folders.h"

#include <QDir>

// Input: the bytes of the JSON backup. A folder sits where the native store's file belongs, so
// the store cannot be read and every load takes the backup, whose values arrive unconverted.

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    velvix::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velvix;
    fuzz::forget_native_store();
    QDir().mkpath(fuzz::native_store_file());
    fuzz::replace_file(SETTINGS_FILE(), QByteArray(reinterpret_cast<const char*>(data),
                                                   static_cast<qsizetype>(size)));
    fuzz::load_and_show();
    return 0;
}
