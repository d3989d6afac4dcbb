/*
 * Answers the contract's questions from what a recorder has captured. Times are turned into sample
 * positions on the recorder's scale, so the moment of a call and the place of a sound can be
 * subtracted directly. Captures are judged against the reference recording by correlation and
 * gain. The server named in the environment decides whether a start must also match exactly and
 * how long sound may go on after a stop.
 */
#include "tests/sound/PulseOutputProbe.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/sound/MainLoop.h"
#include "tests/sound/Recording.h"
#include "tests/sound/Signal.h"

using namespace std::chrono_literals;
using AudioOutputContract::kRate;
using AudioOutputContract::Samples;

bool PulseOutputProbe::OnPulseAudio() {
    const char* server = std::getenv("VESK_SOUND_SERVER");
    return server && std::string(server) == "pulseaudio";
}

double PulseOutputProbe::Now() {
    return m_recorder.PositionAt(g_get_monotonic_time());
}

void PulseOutputProbe::Pass(std::chrono::milliseconds time) {
    RunFor(time);
}

Capture PulseOutputProbe::CaptureUntil(double position) {
    // The position is an index, so position 100 needs 101 samples. A wait that fails marks the
    // test as failed, yet the samples so far are still returned.
    EXPECT_TRUE(m_recorder.WaitForCount(static_cast<std::size_t>(position) + 1));
    return m_recorder.Samples();
}

std::optional<std::size_t> PulseOutputProbe::StartNear(const Capture& capture, double lo,
                                                       double hi) {
    const auto match = Locate(capture, m_recording, 0, lo, hi);
    if (!match || match->correlation < 0.9) return std::nullopt;
    // Correlation is blind to loudness, so the level is checked separately: within 1 dB over the
    // first 441 samples.
    if (std::abs(GainDb(capture, match->at, m_recording, 0, 441)) > 1) return std::nullopt;
    // Unresampled at full level it is the recording itself.
    if (OnPulseAudio() && FindExact(capture, m_recording, match->at, 1024) != match->at)
        return std::nullopt;
    return match->at;
}

bool PulseOutputProbe::Matches(const Capture& capture, std::size_t at, long long from,
                               std::size_t length) {
    // The bound is tested first because Correlation indexes capture unchecked.
    return at + length <= capture.size() &&
           Correlation(capture, at, m_recording, from, length) >= 0.9;
}

std::optional<std::size_t> PulseOutputProbe::LastSound(const Capture& capture, std::size_t from,
                                                       std::size_t to) {
    return LastAbove(capture, from, to, -60);
}

double PulseOutputProbe::StopAllowance() {
    // At 44.1 kHz the 50 ms are 2205 samples and the quantum adds about 1881.
    return Samples(50ms) + (OnPulseAudio() ? 0 : kRate * 2048 / 48000);
}
