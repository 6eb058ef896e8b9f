#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

namespace velvix {

// Tells when the wall clock moved under the program other than by running on: a step of the
// clock (set by hand or by NTP), a resume from suspend, a new local time zone. On Linux the
// kernel reports steps and resumes as they happen, through a timerfd that such a change
// cancels; the zone is seen by watching the zone file and the folder that holds its link.
class WallClockWatch : public QObject {
    Q_OBJECT

public:
    explicit WallClockWatch(QObject* parent = nullptr);
    // Watches `zone_file` and its folder for a new zone instead of /etc/localtime.
    explicit WallClockWatch(QString zone_file, QObject* parent = nullptr);
    ~WallClockWatch() override;
    WallClockWatch(const WallClockWatch&) = delete;
    WallClockWatch& operator=(const WallClockWatch&) = delete;

    // Whether steps of the clock are reported as they happen. Without it a reader must look
    // at the clock often enough to find them itself.
    [[nodiscard]] bool sees_steps() const { return _step_fd >= 0; }
    // Whether a new zone is reported: the zone file's folder is watched (the system may
    // refuse, with its inotify watches used up, say). Without it a reader must look the zone
    // up again itself.
    [[nodiscard]] bool sees_zone_changes() const { return _zone_watched; }

signals:
    void changed();

private:
    [[nodiscard]] bool _arm_step_timer() const;
    void _on_step_timer();
    void _on_zone_paths();
    [[nodiscard]] QString _zone_state() const;

    int _step_fd = -1;
    QSocketNotifier* _step_notifier = nullptr;
    QFileSystemWatcher* _zone_watcher = nullptr;
    QString _zone_file;
    bool _zone_watched = false;
    // What the zone file was when last looked at: its link's target, inode, size and time.
    QString _zone;
};

} // namespace velvix
