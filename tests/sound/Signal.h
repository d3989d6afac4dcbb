#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Measures on a capture against the recording it should contain.

// The loop's sample at any index, before 0 or past the end: the recording repeated.
inline double Looped(const std::vector<std::int16_t>& recording, long long index) {
    const auto n = static_cast<long long>(recording.size());
    return recording[static_cast<std::size_t>(((index % n) + n) % n)];
}

// Normalised correlation of capture[at, at+length) with the loop from index from.
inline double Correlation(const std::vector<std::int16_t>& capture, std::size_t at,
                          const std::vector<std::int16_t>& recording, long long from,
                          std::size_t length) {
    double cr = 0, cc = 0, rr = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double c = capture[at + i];
        const double r = Looped(recording, from + static_cast<long long>(i));
        cr += c * r;
        cc += c * c;
        rr += r * r;
    }
    return cc > 0 && rr > 0 ? cr / std::sqrt(cc * rr) : 0;
}

struct Match {
    std::size_t at;
    double correlation;
};

// Where in capture[lo, hi] the loop from index from best matches, over length samples.
inline std::optional<Match> Locate(const std::vector<std::int16_t>& capture,
                                   const std::vector<std::int16_t>& recording, long long from,
                                   double lo, double hi, std::size_t length = 4096) {
    std::vector<double> r(length);
    double rr = 0;
    for (std::size_t i = 0; i < length; ++i) {
        r[i] = Looped(recording, from + static_cast<long long>(i));
        rr += r[i] * r[i];
    }
    const auto first = static_cast<std::size_t>(std::max(0.0, lo));
    if (first + length > capture.size() || rr == 0) return std::nullopt;
    // The capture's energy over the window slides along with it.
    double cc = 0;
    for (std::size_t i = 0; i < length; ++i) cc += double(capture[first + i]) * capture[first + i];
    std::optional<Match> best;
    for (std::size_t at = first; static_cast<double>(at) <= hi && at + length <= capture.size();
         ++at) {
        if (at > first) {
            const double out = capture[at - 1], in = capture[at + length - 1];
            cc += in * in - out * out;
        }
        double cr = 0;
        const std::int16_t* c = capture.data() + at;
        for (std::size_t i = 0; i < length; ++i) cr += c[i] * r[i];
        const double correlation = cc > 0 ? cr / std::sqrt(std::max(cc, 1.0) * rr) : 0;
        if (!best || correlation > best->correlation) best = Match{at, correlation};
    }
    return best;
}

// Power of capture[at, at+length) over the loop's from the given index, in dB.
inline double GainDb(const std::vector<std::int16_t>& capture, std::size_t at,
                     const std::vector<std::int16_t>& recording, long long from,
                     std::size_t length) {
    double cc = 0, rr = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double c = capture[at + i];
        const double r = Looped(recording, from + static_cast<long long>(i));
        cc += c * c;
        rr += r * r;
    }
    return 10 * std::log10(cc / rr);
}

// RMS level of capture[at, at+length) in dB of full scale.
inline double LevelDbfs(const std::vector<std::int16_t>& capture, std::size_t at,
                        std::size_t length) {
    double cc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double c = capture[at + i];
        cc += c * c;
    }
    return 10 * std::log10(cc / static_cast<double>(length) / (32768.0 * 32768.0) + 1e-30);
}

// The largest magnitude in capture[from, to), in dB of full scale.
inline double PeakDbfs(const std::vector<std::int16_t>& capture, std::size_t from, std::size_t to) {
    int peak = 0;
    for (std::size_t i = from; i < to && i < capture.size(); ++i)
        peak = std::max(peak, std::abs(int{capture[i]}));
    return 20 * std::log10(peak / 32768.0 + 1e-30);
}

// The last index in [from, to) whose magnitude reaches the level (dBFS), if any.
inline std::optional<std::size_t> LastAbove(const std::vector<std::int16_t>& capture,
                                            std::size_t from, std::size_t to, double dbfs) {
    const double threshold = 32768.0 * std::pow(10.0, dbfs / 20);
    std::optional<std::size_t> last;
    for (std::size_t i = from; i < to && i < capture.size(); ++i)
        if (std::abs(static_cast<double>(capture[i])) >= threshold) last = i;
    return last;
}
