#include "velvix/core/settings_manager.h"

#include <QCoreApplication>

#include <cstdio>
#include <nlohmann/json.hpp>

// Prints, as one JSON object, what a store loads at start-up from the files under HOME and
// XDG_CONFIG_HOME: a process of its own, so no cached copy of either file can answer. With
// --save, the store then saves what it loaded to both files, as a change would.
int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    velvix::SettingsManager store;
    if (QCoreApplication::arguments().contains(QStringLiteral("--save")))
        store.save();
    std::fputs(store.all().dump().c_str(), stdout);
    return 0;
}
