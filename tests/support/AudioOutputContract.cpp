/*
 * Drives an audio output through its public calls and reports, as text, where the result departs
 * from what is expected. The listening checks set full level, note the probe's position around
 * each call, take a capture and look for the loop's first samples near the noted positions. Faults
 * are gathered rather than thrown, so one run can report several and an empty text means none was
 * found. The volume check needs no capture: it compares the words set with those a caller-supplied
 * function reads back.
 */
#include "tests/support/AudioOutputContract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/sound/Signal.h"
#include "volume/CVolumeRamp.h"

using namespace std::chrono_literals;

namespace AudioOutputContract {

namespace {

// The stretch in which a match is told: 10 ms.
constexpr std::size_t kBlock = 441;

}  // namespace

double Samples(std::chrono::milliseconds time) {
    // At 44.1 kHz, 50 ms gives 2205.
    return kRate * static_cast<double>(time.count()) / 1000;
}

std::string Ms(double samples) {
    // Rounded to the nearest millisecond, with the sign kept: 441 samples read "10 ms", -882 read
    // "-20 ms".
    return std::to_string(static_cast<long long>(std::lround(samples / kRate * 1000))) + " ms";
}

// Plays through the given number of loop periods and checks every seam between them. The capture,
// the start and the seams are returned along with the faults, so a caller can examine them
// further.
LoopHearing HearTheLoop(AudioOutputProbe& probe, std::size_t periods) {
    CAudioOutput& output = probe.Output();
    LoopHearing heard;
    output.SetDeviceVolume(kFull);
    // Taken before the call, so the position cannot lie after the sound it starts.
    const double called = probe.Now();
    output.StartLoop();
    // The extra 1500 ms make room for a start up to 500 ms late and still leave sound after the
    // last seam for matching.
    heard.capture =
        probe.CaptureUntil(called + static_cast<double>(periods * kPeriod) + Samples(1500ms));
    // Stopped only once the capture is complete, so the stop cannot cut into the last seam.
    output.StopPlayback();
    const Capture& capture = heard.capture;
    heard.start = probe.StartNear(capture, called - Samples(50ms), called + Samples(500ms));
    // Seams are counted from the start, so without one there is nothing further to check and seams
    // stays empty.
    if (!heard.start) {
        heard.faults = "the loop's first sample is not there";
        return heard;
    }
    auto fault = [&heard](const std::string& text) { heard.faults += text + "; "; };
    // Around each seam the loop goes on from the recording's end to its start with
    // nothing lost, added or changed: every 10 ms is the loop as it stands there. Only a
    // little way either side, where a platform that pads now and then is unlikely to.
    const auto span = static_cast<long long>(Samples(20ms));
    for (std::size_t k = 1; k <= periods; ++k) {
        const std::string period = "period " + std::to_string(k);
        // Each seam is expected from the first start, not from the seam before, so small errors
        // add up visibly: 10 samples lost in each period show as 10 at the first seam and 20 at
        // the second.
        const auto expected =
            static_cast<double>(probe.HeardAt(capture, *heard.start, k * kPeriod));
        const auto seam =
            probe.StartNear(capture, expected - Samples(50ms), expected + Samples(50ms));
        // A missing seam is stored too, which keeps seams[k - 1] the entry for period k.
        heard.seams.push_back(seam);
        if (!seam) {
            fault(period + ": its first sample is not there");
            continue;
        }
        std::printf("%s starts %+.0f samples off, after %s of padding\n", period.c_str(),
                    static_cast<double>(*seam) - expected,
                    Ms(expected - static_cast<double>(*heard.start + k * kPeriod)).c_str());
        std::string lost;
        // With a span of 882 samples, from takes -882, -441, 0 and 441: two blocks before the seam
        // and two after. A negative index means the end of the recording, before it wraps round.
        for (long long from = -span; from < span; from += static_cast<long long>(kBlock))
            if (!probe.Matches(capture,
                               static_cast<std::size_t>(static_cast<long long>(*seam) + from), from,
                               kBlock))
                lost += (lost.empty() ? "" : ", ") + Ms(static_cast<double>(from));
        if (!lost.empty()) fault(period + ": not the loop " + lost + " from the seam");
    }
    return heard;
}

// Makes four calls in one take: start, start again while playing, stop, start after the stop. The
// sound is judged afterwards from a single capture, using the positions noted before each call.
std::string StartAndStopFaults(AudioOutputProbe& probe) {
    CAudioOutput& output = probe.Output();
    output.SetDeviceVolume(kFull);
    // None of the calls waits for sound.
    auto timed = [&output](void (CAudioOutput::*call)()) {
        const auto before = std::chrono::steady_clock::now();
        (output.*call)();
        const auto took = std::chrono::steady_clock::now() - before;
        // A slow call fails the test directly and does not appear in the returned text.
        EXPECT_LT(took, kAtOnce) << std::chrono::duration<double, std::milli>(took).count()
                                 << " ms";
    };
    const double on = probe.Now();
    timed(&CAudioOutput::StartLoop);
    probe.Pass(1200ms);
    const double again = probe.Now();
    timed(&CAudioOutput::StartLoop);  // while playing: from the first sample again
    probe.Pass(1200ms);
    const double off = probe.Now();
    timed(&CAudioOutput::StopPlayback);
    probe.Pass(800ms);
    const double onAgain = probe.Now();
    timed(&CAudioOutput::StartLoop);
    probe.Pass(1200ms);
    // Waits until the recorder has caught up with the present, while the loop still plays.
    const auto capture = probe.CaptureUntil(probe.Now());
    output.StopPlayback();

    std::string faults;
    auto fault = [&faults](const std::string& text) { faults += text + "; "; };
    std::optional<std::size_t> found[3];
    const double starts[3] = {on, again, onAgain};
    // The search windows reach 300 ms past each call and the calls are further apart than that, so
    // a start found belongs to its own call.
    for (int i = 0; i < 3; ++i) {
        found[i] = probe.StartNear(capture, starts[i] - Samples(50ms), starts[i] + Samples(300ms));
        if (!found[i])
            fault("no start from the first sample within 300 ms of " +
                  std::to_string(starts[i] / kRate) + " s");
    }
    // The silence check ends at the third start and cannot be made without it; the missing start
    // is already among the faults.
    if (!found[2]) return faults;
    // -20 dBFS is a magnitude of about 3277. Without this check, an output that had already fallen
    // silent would pass as having stopped.
    if (PeakDbfs(capture, static_cast<std::size_t>(off - Samples(200ms)),
                 static_cast<std::size_t>(off)) <= -20)
        fault("it did not play before it was switched off");
    // Silent from shortly after off until just before the next start (a start is located
    // to within a few samples).
    const auto last = probe.LastSound(capture, static_cast<std::size_t>(off), *found[2] - kBlock);
    // No sound above the probe's threshold counts as 0, that is, silent at once.
    const double lastAfter = last ? static_cast<double>(*last) - off : 0;
    std::printf("started %s, %s and %s after the calls; last sound %s after off\n",
                Ms(static_cast<double>(found[0].value_or(0)) - on).c_str(),
                Ms(static_cast<double>(found[1].value_or(0)) - again).c_str(),
                Ms(static_cast<double>(*found[2]) - onAgain).c_str(), Ms(lastAfter).c_str());
    // Reaching the allowance is already a fault: with 2205 samples allowed, 2204 passes and 2205
    // does not.
    if (lastAfter >= probe.StopAllowance()) fault("sound " + Ms(lastAfter) + " after off");
    return faults;
}

// The caller supplies the way of closing. It must leave the output object alive, because StartLoop
// is called on it afterwards.
std::string CloseFaults(AudioOutputProbe& probe, const std::function<void()>& close) {
    CAudioOutput& output = probe.Output();
    output.SetDeviceVolume(kFull);
    const double on = probe.Now();
    output.StartLoop();
    probe.Pass(1200ms);
    const double closed = probe.Now();
    close();
    output.StartLoop();  // too late: nothing
    probe.Pass(1500ms);
    // Asks for at least a second of capture past the close, even if the probe's position has moved
    // on by less.
    const auto capture = probe.CaptureUntil(std::max(probe.Now(), closed + Samples(1000ms)));

    std::string faults;
    auto fault = [&faults](const std::string& text) { faults += text + "; "; };
    if (!probe.StartNear(capture, on - Samples(50ms), on + Samples(300ms)))
        fault("no start from the first sample within 300 ms");
    if (PeakDbfs(capture, static_cast<std::size_t>(closed - Samples(200ms)),
                 static_cast<std::size_t>(closed)) <= -20)
        fault("it did not play before the close");
    // Searched to the capture's end, so sound from the late StartLoop is caught as well as a slow
    // stop.
    const auto last = probe.LastSound(capture, static_cast<std::size_t>(closed), capture.size());
    if (last && static_cast<double>(*last) - closed >= probe.StopAllowance())
        fault("sound " + Ms(static_cast<double>(*last) - closed) + " after the close");
    return faults;
}

// The read function is given the word to expect, which lets it ask again until that word arrives.
std::string ReadBackFaults(CAudioOutput& output,
                           const std::function<std::optional<VolumeWord>(VolumeWord)>& read) {
    auto text = [](std::optional<VolumeWord> word) { return word ? Hex(*word) : "nothing"; };
    std::string faults;
    // The ramp writes each level as a word and reads the start level from one. A few
    // wrong ones tell the fault; the rest would only wait out the read's bound.
    std::string wrong;
    int wrongCount = 0;
    for (Level level = 0; level <= 255 && wrongCount < 3; ++level) {
        const VolumeWord word = CVolumeRamp::LevelToVolumeWord(level);
        output.SetDeviceVolume(word);
        const auto got = read(word);
        // Compared as levels, so a word that differs but maps to the same level passes; no answer
        // counts as wrong.
        if (!got || CVolumeRamp::VolumeWordToLevel(*got) != level) {
            wrong += std::to_string(level) + " as " + text(got) + ", ";
            ++wrongCount;
        }
    }
    if (!wrong.empty()) faults += "levels read back otherwise: " + wrong;
    struct Case {
        VolumeWord set;
        VolumeWord read;
    };
    // The low half of the word decides and is read back in both halves: 0x12348000 returns as
    // 0x80008000, and 0xFFFF0000 as zero.
    const Case cases[] = {
        {0xCC00CC00, 0xCC00CC00}, {0x0000FFFF, 0xFFFFFFFF}, {0xFFFF0000, 0x00000000},
        {0x12348000, 0x80008000}, {0x00000000, 0x00000000},
    };
    for (const Case& c : cases) {
        output.SetDeviceVolume(c.set);
        const auto got = read(c.read);
        // Here the whole word must agree, and an empty answer differs from every expected word.
        if (got != c.read)
            faults += "after setting " + Hex(c.set) + ": " + text(got) + " instead of " +
                      Hex(c.read) + "; ";
    }
    return faults;
}

}  // namespace AudioOutputContract
