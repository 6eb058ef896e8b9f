#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace velvix {

class SettingsManager;

// Watches the native store and the JSON backup for writes by other processes (a gadget on
// another display, a hand edit) and has the store take them. A burst of file events is looked
// at once, a fifth of a second after it ends; the store's own saves are looked at too, and find
// nothing to take.
class SettingsWatch : public QObject {
    Q_OBJECT

public:
    explicit SettingsWatch(SettingsManager& store, QObject* parent = nullptr);
    ~SettingsWatch() override;
    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;

    // Whether the folders of both files are watched (the system may refuse, with its inotify
    // watches used up, say).
    [[nodiscard]] bool watching() const { return _watching; }

signals:
    // The store took values another process wrote.
    void changed();

private:
    void _watch_files();
    void _look();

    SettingsManager& _store;
    QFileSystemWatcher* _watcher = nullptr;
    QTimer* _settle = nullptr;
    QString _native_path;
    QString _backup_path;
    // What each file was when last looked at.
    QString _native;
    QString _backup;
    bool _watching = false;
};

} // namespace velvix
