#pragma once

namespace velvix {

class SettingsManager;

// Writes what the store still holds when the process ends through exit() without returning
// from main, so that no destructor runs: Qt's X11 event reader ends the program that way when
// the connection to the X server breaks (a crashed server, a logout that takes it down). For
// as long as one lives, its store is written at exit; only one store is watched at a time.
class ExitFlush {
public:
    explicit ExitFlush(SettingsManager& store);
    ~ExitFlush();
    ExitFlush(const ExitFlush&) = delete;
    ExitFlush& operator=(const ExitFlush&) = delete;
};

} // namespace velvix
