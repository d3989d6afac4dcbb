#pragma once

#include "tests/sound/MonitorRecorder.h"
#include "tests/support/AudioOutputContract.h"
#include "volume/pulse/CPulseAudioOutput.h"

// The libpulse service heard through the null sink's monitor, on the default GMainContext
// that it lives on. PipeWire resamples what it plays; PulseAudio plays the recording
// sample for sample.
class PulseOutputProbe final : public AudioOutputProbe {
public:
    // recording: the loop's samples; each argument must outlive this.
    PulseOutputProbe(MonitorRecorder& recorder, CPulseAudioOutput& output, const Capture& recording)
        : m_recorder(recorder), m_output(output), m_recording(recording) {}

    static bool OnPulseAudio();

    CAudioOutput& Output() override { return m_output; }
    double Now() override;
    void Pass(std::chrono::milliseconds time) override;
    Capture CaptureUntil(double position) override;
    // The best match of the loop's first samples, which must really begin there (at full
    // level, and not a later part of the recording).
    std::optional<std::size_t> StartNear(const Capture& capture, double lo, double hi) override;
    // Nothing pads the stream.
    std::size_t HeardAt(const Capture&, std::size_t start, std::size_t index) override {
        return start + index;
    }
    bool Matches(const Capture& capture, std::size_t at, long long from,
                 std::size_t length) override;
    // Above -60 dBFS.
    std::optional<std::size_t> LastSound(const Capture& capture, std::size_t from,
                                         std::size_t to) override;
    // PipeWire renders whole quanta, and the harness makes each one 2048 frames at 48 kHz:
    // the quantum already under way still plays.
    double StopAllowance() override;

private:
    MonitorRecorder& m_recorder;
    CPulseAudioOutput& m_output;
    const Capture& m_recording;
};
