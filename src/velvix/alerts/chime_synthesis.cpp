#include "velvix/alerts/chime_synthesis.h"

#include "velvix/core/little_endian.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace velvix {

namespace {

// One partial of the bell: its frequency as a multiple of the strike note, its level at the
// strike and how fast it dies away. The upper partials give the metallic edge and fade first,
// leaving the hum of the strike note.
struct Partial {
    double ratio;
    double level;
    double decay_seconds;
};

// C6 sits above speech and most music, so the chime is heard over both without being loud.
constexpr double STRIKE_HZ = 1046.5;
constexpr std::array<Partial, 5> PARTIALS = {{
    {1.0, 1.0, 0.42},
    {2.0, 0.55, 0.30},
    {2.76, 0.42, 0.21},
    {5.4, 0.24, 0.11},
    {8.93, 0.13, 0.06},
}};

// A sudden start clicks; a few milliseconds of rise still sound struck.
constexpr double ATTACK_SECONDS = 0.004;
constexpr double RING_SECONDS = 1.15;
// The tail is faded to nothing instead of cut, which would click as well.
constexpr double FADE_SECONDS = 0.25;
constexpr double SILENCE_SECONDS = 0.05;
// Headroom for the server's resampling and mixing.
constexpr double PEAK_DBFS = -3.0;

constexpr int BYTES_PER_SAMPLE = CHIME_BITS_PER_SAMPLE / 8;

double raised_cosine(double fraction) {
    return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(fraction, 0.0, 1.0));
}

std::vector<double> bell_signal() {
    const int ring_samples = static_cast<int>(std::lround(RING_SECONDS * CHIME_SAMPLE_RATE));
    const int silence_samples = static_cast<int>(std::lround(SILENCE_SECONDS * CHIME_SAMPLE_RATE));
    std::vector<double> signal(static_cast<std::size_t>(ring_samples + silence_samples), 0.0);
    for (int i = 0; i < ring_samples; ++i) {
        const double t = static_cast<double>(i) / CHIME_SAMPLE_RATE;
        double value = 0.0;
        for (const Partial& partial : PARTIALS)
            value += partial.level * std::exp(-t / partial.decay_seconds) *
                     std::sin(2.0 * std::numbers::pi * STRIKE_HZ * partial.ratio * t);
        const double attack = raised_cosine(t / ATTACK_SECONDS);
        const double fade = raised_cosine((RING_SECONDS - t) / FADE_SECONDS);
        signal[static_cast<std::size_t>(i)] = value * attack * fade;
    }
    return signal;
}

} // namespace

QByteArray synthesize_chime_wav() {
    const std::vector<double> signal = bell_signal();
    double peak = 0.0;
    for (const double value : signal)
        peak = std::max(peak, std::abs(value));
    const double scale = std::pow(10.0, PEAK_DBFS / 20.0) * 32767.0 / peak;

    const auto data_bytes = static_cast<quint32>(signal.size() * BYTES_PER_SAMPLE);
    constexpr quint32 CHUNK_HEADER_BYTES = 8;
    constexpr quint32 FORMAT_CHUNK_BYTES = 16;
    // The RIFF chunk holds "WAVE", the format chunk and the data chunk's header and samples.
    constexpr quint32 RIFF_BYTES_BESIDES_DATA =
        4 + (CHUNK_HEADER_BYTES + FORMAT_CHUNK_BYTES) + CHUNK_HEADER_BYTES;
    constexpr quint16 PCM = 1;
    constexpr quint16 BLOCK_ALIGN = CHIME_CHANNELS * BYTES_PER_SAMPLE;
    QByteArray out;
    out.reserve(qsizetype{CHUNK_HEADER_BYTES + RIFF_BYTES_BESIDES_DATA} + qsizetype{data_bytes});
    out.append("RIFF", 4);
    append_le32(out, RIFF_BYTES_BESIDES_DATA + data_bytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    append_le32(out, FORMAT_CHUNK_BYTES);
    append_le16(out, PCM);
    append_le16(out, CHIME_CHANNELS);
    append_le32(out, CHIME_SAMPLE_RATE);
    append_le32(out, CHIME_SAMPLE_RATE * BLOCK_ALIGN);
    append_le16(out, BLOCK_ALIGN);
    append_le16(out, CHIME_BITS_PER_SAMPLE);
    out.append("data", 4);
    append_le32(out, data_bytes);
    for (const double value : signal)
        append_le16(out, static_cast<quint16>(static_cast<qint16>(std::lround(value * scale))));
    return out;
}

} // namespace velvix
