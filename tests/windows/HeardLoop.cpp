#include "tests/windows/HeardLoop.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tests/sound/Signal.h"

namespace {

constexpr double kRate = 44100;
// Windowed sinc (Blackman): flat to 0.001 dB up to 12 kHz, 6 dB down at the edge,
// 77 dB down from 14 kHz on.
constexpr double kEdgeHz = 13000;
constexpr int kHalfTaps = 63;
// A difference cut off at the ends of a stretch would leak the top octave's
// difference into the band: the stretch fades in and out over this many samples.
constexpr std::size_t kFade = 16;

}  // namespace

HeardLoop::HeardLoop(const std::vector<std::int16_t>& recording) : m_recording(recording) {
    const double edge = kEdgeHz / kRate;
    const double n = 2 * kHalfTaps;
    double sum = 0;
    for (int k = -kHalfTaps; k <= kHalfTaps; ++k) {
        const double x = std::numbers::pi * 2 * edge * k;
        const double sinc = k == 0 ? 1 : std::sin(x) / x;
        const double phase = 2 * std::numbers::pi * (k + kHalfTaps) / n;
        const double blackman = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
        m_taps.push_back(2 * edge * sinc * blackman);
        sum += m_taps.back();
    }
    for (double& tap : m_taps) tap /= sum;  // unity gain at 0 Hz
}

double HeardLoop::MismatchDb(const std::vector<std::int16_t>& capture, std::size_t at,
                             long long from, std::size_t length, double gain) const {
    std::vector<double> difference(length);
    double reference = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double loop = gain * Looped(m_recording, from + static_cast<long long>(i));
        const std::size_t edge = std::min(i, length - 1 - i);
        const double fade = edge >= kFade
                                ? 1
                                : 0.5 - 0.5 * std::cos(std::numbers::pi *
                                                       (static_cast<double>(edge) + 0.5) / kFade);
        difference[i] = (capture[at + i] - loop) * fade;
        reference += loop * loop;
    }
    // The whole filtered difference, its tails too.
    double power = 0;
    for (std::size_t out = 0; out + 1 < length + m_taps.size(); ++out) {
        double y = 0;
        const std::size_t first = out + 1 > m_taps.size() ? out + 1 - m_taps.size() : 0;
        for (std::size_t i = first; i <= out && i < length; ++i)
            y += difference[i] * m_taps[out - i];
        power += y * y;
    }
    return 10 * std::log10(power / std::max(reference, 1.0) + 1e-30);
}

bool HeardLoop::Matches(const std::vector<std::int16_t>& capture, std::size_t at, long long from,
                        std::size_t length, double gain) const {
    return at + length <= capture.size() &&
           MismatchDb(capture, at, from, length, gain) < kToleranceDb;
}

std::optional<std::size_t> HeardLoop::StartNear(const std::vector<std::int16_t>& capture, double lo,
                                                double hi) const {
    const auto best = Locate(capture, m_recording, 0, lo, hi, kLength);
    if (!best || !Matches(capture, best->at, 0, kLength)) return std::nullopt;
    return best->at;
}

std::optional<long long> HeardLoop::StartOf(const std::vector<std::int16_t>& capture,
                                            std::size_t at, double lo, double hi,
                                            double gain) const {
    if (at + kLength > capture.size()) return std::nullopt;
    const auto here = static_cast<long long>(at);
    std::optional<long long> best;
    double most = 0;
    for (auto start = static_cast<long long>(std::ceil(lo));
         start <= static_cast<long long>(hi) && start <= here; ++start) {
        const double c = Correlation(capture, at, m_recording, here - start, kLength);
        if (!best || c > most) {
            best = start;
            most = c;
        }
    }
    if (!best || !Matches(capture, at, here - *best, kLength, gain)) return std::nullopt;
    return best;
}

std::size_t HeardLoop::HeardAt(const std::vector<std::int16_t>& capture, std::size_t start,
                               std::size_t index) {
    std::size_t at = start;
    std::size_t played = 0;  // of the loop, up to at
    while (at < capture.size()) {
        std::size_t zeros = 0;
        while (at + zeros < capture.size() && capture[at + zeros] == 0) ++zeros;
        if (zeros >= kPad) {
            at += zeros;
            continue;
        }
        const std::size_t step = std::max<std::size_t>(zeros, 1);
        if (played + step > index) return at + (index - played);
        at += step;
        played += step;
    }
    return capture.size();
}
