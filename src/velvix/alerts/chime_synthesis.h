#pragma once

#include <QByteArray>

namespace velvix {

// The chime's file format: 16-bit PCM, the rate desktop sound servers run at, so neither the
// toolkit nor the server converts it on each play. One channel; the server spreads it over
// the speakers.
inline constexpr int CHIME_SAMPLE_RATE = 48000;
inline constexpr int CHIME_CHANNELS = 1;
inline constexpr int CHIME_BITS_PER_SAMPLE = 16;

// The chime as a whole WAV file: a struck bell of about a second, synthesised from a few
// inharmonic partials. The same bytes on every call, so the committed file only changes when
// the sound does.
[[nodiscard]] QByteArray synthesize_chime_wav();

} // namespace velvix
