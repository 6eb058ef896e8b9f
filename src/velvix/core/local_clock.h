#pragma once

#include "velvix/core/time_engine.h"

#include <QtGlobal>

#include <functional>
#include <optional>

namespace velvix {

// The local wall clock, read without asking the C library for the zone on every reading: the
// offset from UTC is looked up once and kept for as long as the zone's rules keep it, up to
// the next daylight-saving transition. A reading then costs one look at the system clock, where
// a local-time conversion costs a tzset() and a stat() of the zone file.
class LocalClock {
public:
    // Milliseconds since the epoch, in UTC; empty means the system clock.
    using UtcSource = std::function<qint64()>;

    explicit LocalClock(UtcSource utc = {});

    [[nodiscard]] TimeSnapshot now();
    // The local reading of the instant `utc_ms`.
    [[nodiscard]] TimeSnapshot at(qint64 utc_ms);
    // The zone, or its rules, may have changed: the next reading looks the offset up again.
    void forget_offset();

    // How many times the offset was looked up, for the tests of the cache.
    [[nodiscard]] int offset_lookups() const { return _lookups; }

private:
    // An offset and the instants, in UTC milliseconds, between which it holds: from `from`
    // up to but not including `until`.
    struct Span {
        qint64 from = 0;
        qint64 until = 0;
        int offset_seconds = 0;
    };
    [[nodiscard]] Span _look_up(qint64 utc_ms);

    UtcSource _utc;
    std::optional<Span> _span;
    int _lookups = 0;
};

} // namespace velvix
