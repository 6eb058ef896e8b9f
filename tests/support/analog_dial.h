#pragma once

#include "velvix/core/time_engine.h"
#include "velvix/themes/analog_themes.h"

#include <QPointF>

// The dial of the default analog window, and the readings its tests draw at.
namespace velvix::test {

// The default window: 260 x 260 puts the centre C at (130, 130), with the dial radius r.
inline constexpr qreal kC = 130;
inline constexpr qreal kr = 112.24;
inline const QPointF kCenter(kC, kC);

inline TimeSnapshot at(int hour, int minute, int second = 0, int millisecond = 0, int day = 30) {
    return TimeEngine::snapshot_at(2026, 8, day, hour, minute, second, millisecond);
}

inline const AnalogTheme& theme(const char* key) {
    return get_analog_theme(QString::fromLatin1(key));
}

} // namespace velvix::test
