#include "velvix/core/settings_watch.h"

#include "velvix/core/native_store.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/store_files.h"
#include "velvix/core/user_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace velvix {

namespace {

// An editor writes a file in several steps, and the two files of a save are written one after
// the other.
constexpr int kSettleMs = 200;

} // namespace

SettingsWatch::SettingsWatch(SettingsManager& store, QObject* parent)
    : QObject(parent)
    , _store(store)
    , _watcher(new QFileSystemWatcher(this))
    , _settle(new QTimer(this))
    , _native_path(native_store_path())
    , _backup_path(SETTINGS_FILE()) {
    _settle->setSingleShot(true);
    _settle->setInterval(kSettleMs);
    connect(_settle, &QTimer::timeout, this, &SettingsWatch::_look);
    const auto settle = [this] {
        _settle->start();
    };
    connect(_watcher, &QFileSystemWatcher::fileChanged, this, settle);
    connect(_watcher, &QFileSystemWatcher::directoryChanged, this, settle);
    // The folders see a file replaced by a rename or created anew; the files' own watches see
    // one written in place, as some editors do.
    // A first start's folders may not be there yet: its first save is still on its way.
    const QString native_folder = QFileInfo(_native_path).absolutePath();
    const QString backup_folder = QFileInfo(_backup_path).absolutePath();
    QDir().mkpath(native_folder);
    QDir().mkpath(backup_folder);
    _watching = _watcher->addPath(native_folder) &&
                (backup_folder == native_folder || _watcher->addPath(backup_folder));
    _watch_files();
    _native = file_identity(_native_path);
    _backup = file_identity(_backup_path);
}

SettingsWatch::~SettingsWatch() = default;

void SettingsWatch::_watch_files() {
    // A replaced file is dropped by the watcher, and a link's watch is on the file it named:
    // whatever the paths name now is watched afresh.
    for (const QString& path : {_native_path, _backup_path}) {
        _watcher->removePath(path);
        if (QFileInfo::exists(path))
            _watcher->addPath(path);
    }
}

void SettingsWatch::_look() {
    // Reading the native store while the writer is saving it would wait for that save's disk
    // flush; the save's own events bring another look.
    if (_store.saving()) {
        _settle->start();
        return;
    }
    QString native = file_identity(_native_path);
    QString backup = file_identity(_backup_path);
    const bool native_changed = native != _native;
    const bool backup_changed = backup != _backup;
    if (!native_changed && !backup_changed)
        return;
    _native = std::move(native);
    _backup = std::move(backup);
    _watch_files();
    using Changed = SettingsManager::Changed;
    const Changed which = !native_changed  ? Changed::Backup
                          : backup_changed ? Changed::Both
                                           : Changed::Native;
    if (_store.reload(which))
        emit changed();
}

} // namespace velvix
