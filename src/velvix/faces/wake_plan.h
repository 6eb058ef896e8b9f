#pragma once

#include "velvix/core/face_kind.h"

#include <QSize>

namespace velvix {

struct FaceSettings;
struct TimeSnapshot;

// While an alert or another animation runs, every frame is drawn.
inline constexpr int ANIMATION_FRAME_MS = TICK_INTERVAL_MS;
// The longest a window sleeps when the system reports steps of the wall clock, resumes and
// zone changes as they happen: a minute, the card's slowest change.
inline constexpr int WATCHED_LONGEST_SLEEP_MS = 60 * 1000;
// Where it does not, the wall clock is read again at least this often, so that such a change
// shows within a second whatever the face shows.
inline constexpr int UNWATCHED_LONGEST_SLEEP_MS = 1000;

// How long the window may sleep after a tick that read the wall clock at `snapshot` before its
// picture can next change: to the next minute (the card without seconds), to the next second
// (the digital seconds, a ticking hand, the hour and minute hands, which step with whole
// seconds), to the second hand's next visible step at this size and pixel ratio, or to the
// gears' next step, though no sooner than a frame for those two; every frame while
// `animating`. At least a millisecond, at most `longest_sleep_ms`. Marks and hourly switches
// fall on whole minutes, so every one of them is a wake of its own.
[[nodiscard]] int milliseconds_to_next_change(const TimeSnapshot& snapshot,
                                              const FaceSettings& settings, const QSize& size,
                                              qreal device_pixel_ratio, bool animating,
                                              int longest_sleep_ms);

} // namespace velvix
