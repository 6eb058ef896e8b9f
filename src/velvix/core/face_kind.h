#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velvix {

// The two faces, and the names the "mode" setting gives them.
enum class FaceKind { Digital, Analog };

inline const QString MODE_DIGITAL = QStringLiteral("digital");
inline const QString MODE_ANALOG = QStringLiteral("analog");
inline const QStringList ALL_MODES = {MODE_DIGITAL, MODE_ANALOG};

// The face a stored mode shows: only "digital" is the card; any other text draws the dial.
[[nodiscard]] inline FaceKind face_kind_of(QStringView mode) {
    return mode == MODE_DIGITAL ? FaceKind::Digital : FaceKind::Analog;
}
[[nodiscard]] inline const QString& mode_name(FaceKind face) {
    return face == FaceKind::Digital ? MODE_DIGITAL : MODE_ANALOG;
}

// The frame pace: every frame while an alert runs, and the finest step a moving face is drawn at.
inline constexpr int TICK_INTERVAL_MS = 16;
// Window sizes at scale 1.0
inline constexpr int DIGITAL_BASE_WIDTH = 340;
inline constexpr int DIGITAL_BASE_HEIGHT = 140;
inline constexpr int ANALOG_BASE_WIDTH = 260;
inline constexpr int ANALOG_BASE_HEIGHT = 260;

} // namespace velvix
