// Built once per case by the test suite: the control case must compile and every other case
// must not, which is what keeps a misspelt or mistyped setting from reaching a user.
#include "velvix/core/settings_manager.h"

#include <QString>

namespace velvix {

bool touch(SettingsManager& store) {
#if defined(VELVIX_CASE_CONTROL)
    store.set(settings::scale, 1.25);
    store.set(settings::mode, QStringLiteral("analog"));
    return store.get(settings::show_seconds);
#elif defined(VELVIX_CASE_MISSPELT_KEY)
    return store.get(settings::show_secnds);
#elif defined(VELVIX_CASE_ROW_NAME_MISSPELT)
    constexpr auto key = detail::key_named<bool>("show_secnds");
    return store.get(key);
#elif defined(VELVIX_CASE_ROW_OF_ANOTHER_KIND)
    constexpr auto key = detail::key_named<int>("show_seconds");
    return store.get(key) != 0;
#elif defined(VELVIX_CASE_TEXT_INTO_A_NUMBER)
    store.set(settings::scale, QStringLiteral("big"));
    return true;
#elif defined(VELVIX_CASE_STRING_KEY)
    store.set("show_seconds", true);
    return true;
#else
#error "no case chosen"
#endif
}

} // namespace velvix
