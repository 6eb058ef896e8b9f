#include "velvix/core/wall_clock_watch.h"

#include "velvix/core/store_files.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace velvix {

WallClockWatch::WallClockWatch(QObject* parent)
    : WallClockWatch(QStringLiteral("/etc/localtime"), parent) {}

WallClockWatch::WallClockWatch(QString zone_file, QObject* parent)
    : QObject(parent)
    , _zone_file(std::move(zone_file)) {
#ifdef Q_OS_LINUX
    _step_fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (_step_fd >= 0 && !_arm_step_timer()) {
        ::close(_step_fd);
        _step_fd = -1;
    }
    if (_step_fd >= 0) {
        _step_notifier = new QSocketNotifier(_step_fd, QSocketNotifier::Read, this);
        connect(_step_notifier, &QSocketNotifier::activated, this, &WallClockWatch::_on_step_timer);
    }
#endif
    // A new zone replaces the link /etc/localtime (a change in its folder) or the file itself.
    _zone_watcher = new QFileSystemWatcher(this);
    _zone_watched = _zone_watcher->addPath(QFileInfo(_zone_file).absolutePath());
    if (QFileInfo::exists(_zone_file))
        _zone_watcher->addPath(_zone_file);
    _zone = _zone_state();
    connect(_zone_watcher, &QFileSystemWatcher::directoryChanged, this,
            &WallClockWatch::_on_zone_paths);
    connect(_zone_watcher, &QFileSystemWatcher::fileChanged, this, &WallClockWatch::_on_zone_paths);
}

WallClockWatch::~WallClockWatch() {
#ifdef Q_OS_LINUX
    if (_step_fd >= 0)
        ::close(_step_fd);
#endif
}

bool WallClockWatch::_arm_step_timer() const {
#ifdef Q_OS_LINUX
    // An expiry far beyond any reading, which only a change of the clock cancels. The year
    // 2100 also stays far ahead of a clock that a test shifts by hours or days.
    constexpr time_t YEAR_2100 = 4102444800;
    itimerspec expiry{};
    expiry.it_value.tv_sec = YEAR_2100;
    return timerfd_settime(_step_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &expiry,
                           nullptr) == 0;
#else
    return false;
#endif
}

void WallClockWatch::_on_step_timer() {
#ifdef Q_OS_LINUX
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(_step_fd, &expirations, sizeof expirations);
    // ECANCELED is the report of a step; an expiry means a clock past 2100. Either way the
    // timer is armed afresh, and a read that found nothing (EAGAIN) was no change at all.
    if (got < 0 && errno != ECANCELED)
        return;
    if (!_arm_step_timer()) {
        _step_notifier->setEnabled(false);
        ::close(_step_fd);
        _step_fd = -1;
    }
    emit changed();
#endif
}

void WallClockWatch::_on_zone_paths() {
    // Most changes in the folder are of other files.
    QString now = _zone_state();
    if (now == _zone)
        return;
    _zone = std::move(now);
    // The watch of a link is on the file it named, and a replaced file is dropped by the
    // watcher: whatever the path names now is watched afresh.
    _zone_watcher->removePath(_zone_file);
    if (QFileInfo::exists(_zone_file))
        _zone_watcher->addPath(_zone_file);
    emit changed();
}

QString WallClockWatch::_zone_state() const {
    return file_identity(_zone_file);
}

} // namespace velvix
