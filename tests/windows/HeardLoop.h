#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The loop as the null sink's monitor hears it through Wine, compared with the recording
// below 13 kHz. Wine 8 hands the samples to the server untouched; Wine 10 resamples them
// on the way, which keeps them within 0.01 dB up to 15 kHz (and in time, to the sample)
// but takes up to 11 dB off the top octave. Below the band's edge both give the
// recording back to within about -78 dB, while a sample lost, added or repeated, a jump
// in the loop or a wrong level leaves a difference far above the tolerance.
class HeardLoop {
public:
    // recording: the loop's samples, which must outlive this.
    explicit HeardLoop(const std::vector<std::int16_t>& recording);

    // The power below the band's edge of what capture[at, at + length) has besides
    // gain times the loop from index from, over that of the loop there, in dB.
    double MismatchDb(const std::vector<std::int16_t>& capture, std::size_t at, long long from,
                      std::size_t length, double gain = 1) const;
    // Within the tolerance; false where the capture is too short.
    bool Matches(const std::vector<std::int16_t>& capture, std::size_t at, long long from,
                 std::size_t length, double gain = 1) const;

    // Where in capture[lo, hi] the loop starts from its first sample, at full volume.
    std::optional<std::size_t> StartNear(const std::vector<std::int16_t>& capture, double lo,
                                         double hi) const;
    // The start, in [lo, hi], of a loop played at gain times full volume that
    // capture[at, ...) hears; below 0 if it started before the capture did.
    std::optional<long long> StartOf(const std::vector<std::int16_t>& capture, std::size_t at,
                                     double lo, double hi, double gain = 1) const;

    // Where the loop's sample index (counted from its start at capture[start]) is heard,
    // Wine's padding skipped, to a few samples for each: on a busy machine Wine falls
    // behind now and then, and the server plays silence meanwhile, runs of kPad samples
    // of 0 or more (which the loop has nowhere, at a quarter of full volume either)
    // and a few of Wine 10's resampler beside them. The capture's size if it does not
    // reach so far.
    static std::size_t HeardAt(const std::vector<std::int16_t>& capture, std::size_t start,
                               std::size_t index);

    static constexpr std::size_t kPad = 4;
    // How much of the capture a match looks at, above.
    static constexpr std::size_t kLength = 1024;
    static constexpr double kToleranceDb = -40;

private:
    const std::vector<std::int16_t>& m_recording;
    std::vector<double> m_taps;  // the low-pass filter
};
