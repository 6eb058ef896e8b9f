#include "velvix/faces/wake_plan.h"

#include "velvix/core/time_engine.h"
#include "velvix/faces/analog_geometry.h"
#include "velvix/faces/frame_decision.h"
#include "velvix/themes/analog_themes.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velvix {

namespace {

// The smooth second hand's tip moves MOTION_STEP_DEVICE_PX in this many milliseconds, rounded
// up, so that each wake finds it at least that far from the frame before.
int sweep_step_ms(const AnalogGeometry& geometry, qreal device_pixel_ratio) {
    const qreal tip = geometry.second_hand_length * device_pixel_ratio;
    const qreal pixels_per_ms = tip * 2.0 * std::numbers::pi / 60000.0;
    if (!(pixels_per_ms > 0))
        return std::numeric_limits<int>::max();
    return std::max(1, static_cast<int>(std::ceil(MOTION_STEP_DEVICE_PX / pixels_per_ms)));
}

// To the start of the gears' next step, rounded up to a whole millisecond.
int gear_step_ms(const TimeSnapshot& snapshot, const AnalogGeometry& geometry,
                 qreal device_pixel_ratio) {
    const int steps = gear_steps_per_pitch(geometry.dial_radius * device_pixel_ratio);
    const qreal now = gear_seconds(snapshot);
    const qreal next = gear_step_seconds(gear_step(now, steps) + 1, steps);
    // A step that begins on a whole millisecond is woken for on that millisecond, not the next.
    return static_cast<int>(std::ceil((next - now) * 1000.0 - 1e-6));
}

} // namespace

int milliseconds_to_next_change(const TimeSnapshot& snapshot, const FaceSettings& settings,
                                const QSize& size, qreal device_pixel_ratio, bool animating,
                                int longest_sleep_ms) {
    if (animating)
        return ANIMATION_FRAME_MS;
    const int into_second = std::clamp(snapshot.millisecond, 0, 999);
    const int to_next_second = 1000 - into_second;
    int sleep = to_next_second;
    if (settings.mode == FaceKind::Digital) {
        if (!settings.show_seconds)
            sleep = (59 - std::clamp(snapshot.second, 0, 59)) * 1000 + to_next_second;
    } else {
        const AnalogGeometry geometry = analog_geometry(QRectF(QPointF(0, 0), QSizeF(size)));
        // The sweep is measured from this tick, which painted the hand where it now stands.
        int step = std::numeric_limits<int>::max();
        if (settings.show_seconds && settings.smooth_seconds)
            step = sweep_step_ms(geometry, device_pixel_ratio);
        if (complication_for(get_analog_theme(settings.theme)) == Complication::SteampunkGears)
            step = std::min(step, gear_step_ms(snapshot, geometry, device_pixel_ratio));
        // Steps finer than a frame (the gears of a large dial) are taken a frame at a time:
        // more paints would cost more than they show.
        sleep = std::min(sleep, std::max(step, ANIMATION_FRAME_MS));
    }
    const int longest = std::max(1, longest_sleep_ms);
    // A sleep cut short ends on a whole second, where a reading of the clock can show a change.
    if (sleep > longest)
        sleep = longest >= to_next_second
                    ? to_next_second + (longest - to_next_second) / 1000 * 1000
                    : longest;
    return std::max(sleep, 1);
}

} // namespace velvix
