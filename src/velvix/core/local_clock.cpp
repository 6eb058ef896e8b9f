#include "velvix/core/local_clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <limits>
#include <utility>

namespace velvix {

namespace {

constexpr qint64 MS_PER_MINUTE = qint64{60} * 1000;

// Rounded down to its whole minute, for instants before the epoch too.
qint64 minute_start(qint64 utc_ms) {
    const qint64 rest = utc_ms % MS_PER_MINUTE;
    return utc_ms - (rest < 0 ? rest + MS_PER_MINUTE : rest);
}

} // namespace

LocalClock::LocalClock(UtcSource utc)
    : _utc(std::move(utc)) {}

TimeSnapshot LocalClock::now() {
    return at(_utc ? _utc() : QDateTime::currentMSecsSinceEpoch());
}

TimeSnapshot LocalClock::at(qint64 utc_ms) {
    if (!_span || utc_ms < _span->from || utc_ms >= _span->until)
        _span = _look_up(utc_ms);
    // The wall-clock reading is the instant moved by the offset, read as if in UTC: plain
    // arithmetic, no zone involved.
    const QDateTime wall =
        QDateTime::fromMSecsSinceEpoch(utc_ms + qint64{_span->offset_seconds} * 1000, Qt::UTC);
    return TimeEngine::snapshot_at(wall.date().year(), wall.date().month(), wall.date().day(),
                                   wall.time().hour(), wall.time().minute(), wall.time().second(),
                                   wall.time().msec());
}

void LocalClock::forget_offset() {
    _span.reset();
}

LocalClock::Span LocalClock::_look_up(qint64 utc_ms) {
    ++_lookups;
    // The C library's local time stays the authority, as for any other local-time reading.
    const int offset = QDateTime::fromMSecsSinceEpoch(utc_ms, Qt::LocalTime).offsetFromUtc();
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(utc_ms, Qt::UTC);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const Span this_minute{minute_start(utc_ms), minute_start(utc_ms) + MS_PER_MINUTE, offset};
    // The zone database says how long the offset holds, when it agrees with the C library on
    // the offset now. When it does not (a TZ rule string it cannot read, say), the offset is
    // looked up again every minute: transitions fall on whole minutes.
    if (!zone.isValid() || zone.offsetFromUtc(instant) != offset)
        return this_minute;
    Span span{utc_ms, std::numeric_limits<qint64>::max(), offset};
    const QTimeZone::OffsetData next = zone.nextTransition(instant);
    if (next.atUtc.isValid())
        span.until = next.atUtc.toMSecsSinceEpoch();
    const QTimeZone::OffsetData previous = zone.previousTransition(instant.addMSecs(1));
    if (previous.atUtc.isValid() && previous.offsetFromUtc == offset)
        span.from = previous.atUtc.toMSecsSinceEpoch();
    // A span that would not hold the instant itself is no use; the minute rule stands in.
    if (utc_ms < span.from || utc_ms >= span.until)
        return this_minute;
    return span;
}

} // namespace velvix
