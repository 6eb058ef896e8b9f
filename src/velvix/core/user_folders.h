#pragma once

#include <QString>

namespace velvix {

// Per-user folders. They follow HOME at the moment of the call; without HOME, the password
// database's home of the user.
QString USER_HOME();
QString APP_DATA_DIR();
QString SETTINGS_FILE();

// Before anything reads a folder: HOME from the password database when it is unset or empty,
// and a relative XDG_CONFIG_HOME removed, so Qt and the program agree on both.
void settle_user_folders();

// Creates APP_DATA_DIR with any missing parents. On failure returns false and puts the
// reason into *reason.
bool ensure_app_data_dir(QString* reason);

} // namespace velvix
