#pragma once

// What every platform's audio output service does that a listener can tell, checked the
// same way on each platform: through a probe over the platform's own server, recorder and
// clock. Each check returns its faults as text, empty when none, so that a platform that
// now and then spoils a hearing may hear again; a fault of the service spoils every one.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Hex.h"
#include "volume/CAudioOutput.h"

using Capture = std::vector<std::int16_t>;

// The service under test and what hears it: the null sink's monitor, mono at 44100 Hz.
class AudioOutputProbe {
public:
    virtual ~AudioOutputProbe() = default;

    virtual CAudioOutput& Output() = 0;
    // The capture's position at this moment.
    virtual double Now() = 0;
    // Lets the time pass while the service plays: the main loop on Linux, where its
    // callbacks arrive; the service's own threads on Windows.
    virtual void Pass(std::chrono::milliseconds time) = 0;
    // The capture so far, once it reaches past position (within a generous bound).
    virtual Capture CaptureUntil(double position) = 0;

    // Where in capture[lo, hi] the loop starts from its first sample at full volume.
    virtual std::optional<std::size_t> StartNear(const Capture& capture, double lo, double hi) = 0;
    // Where the loop's sample index, counted from its start at capture[start], is heard.
    virtual std::size_t HeardAt(const Capture& capture, std::size_t start, std::size_t index) = 0;
    // Whether capture[at, at + length) is the loop from its sample from at full volume;
    // false where the capture is too short.
    virtual bool Matches(const Capture& capture, std::size_t at, long long from,
                         std::size_t length) = 0;
    // The last sample in capture[from, to) that still sounds, if any.
    virtual std::optional<std::size_t> LastSound(const Capture& capture, std::size_t from,
                                                 std::size_t to) = 0;
    // How long after a stop sound may still be heard, in samples.
    virtual double StopAllowance() = 0;
};

namespace AudioOutputContract {

constexpr double kRate = 44100;
constexpr std::size_t kPeriod = 441000;  // the loop: 10 s
constexpr VolumeWord kFull = 0xFFFFFFFF;
// How soon a call returns.
constexpr auto kAtOnce = std::chrono::milliseconds(200);

double Samples(std::chrono::milliseconds time);
std::string Ms(double samples);

// The loop heard from a start at full volume for some periods: where it started, where
// each later period starts (none where it isn't there), and the faults: the first
// sample not there within 500 ms of the call, a later period's first sample not where
// the loop's length puts it, or not the loop a little way either side of a seam.
struct LoopHearing {
    Capture capture;
    std::optional<std::size_t> start;
    std::vector<std::optional<std::size_t>> seams;  // of periods 1, 2, ...
    std::string faults;
};
LoopHearing HearTheLoop(AudioOutputProbe& probe, std::size_t periods);

// A start, a start again while playing, a stop and a start after it, at full volume:
// each call returns at once (checked as it comes), every start plays from the first
// sample within 300 ms, and the stop silences within the probe's allowance.
std::string StartAndStopFaults(AudioOutputProbe& probe);

// Playing at full volume, the service closed (close()), then started once more: it
// played from the first sample before, and is silent from the close on for good.
std::string CloseFaults(AudioOutputProbe& probe, const std::function<void()>& close);

// Every level the ramp writes, and words whose halves differ, set and then read as the
// platform has them (read(expected): what it reads, none if nothing; a platform that
// takes a while may wait for expected, within a bound): the device is mono, as the
// sample, so the left half counts, read back in both. The levels are checked up to the
// third wrong one.
std::string ReadBackFaults(CAudioOutput& output,
                           const std::function<std::optional<VolumeWord>(VolumeWord)>& read);

}  // namespace AudioOutputContract
