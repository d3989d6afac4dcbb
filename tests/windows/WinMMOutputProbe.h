#pragma once

#include "tests/support/AudioOutputContract.h"
#include "tests/windows/HeardLoop.h"
#include "tests/windows/MonitorCapture.h"

// A WinMM service heard through Wine's winepulse on the null sink's monitor
// (tests/harness/with-monitor-capture). The service plays from threads of its own; Wine
// now and then pads the stream with silence (HeardLoop).
class WinMMOutputProbe final : public AudioOutputProbe {
public:
    // Each argument must outlive this.
    WinMMOutputProbe(MonitorCapture& capture, CAudioOutput& output, const HeardLoop& loop)
        : m_capture(capture), m_output(output), m_loop(loop) {}

    CAudioOutput& Output() override { return m_output; }
    double Now() override { return m_capture.Now(); }
    void Pass(std::chrono::milliseconds time) override;
    Capture CaptureUntil(double position) override;
    std::optional<std::size_t> StartNear(const Capture& capture, double lo, double hi) override {
        return m_loop.StartNear(capture, lo, hi);
    }
    std::size_t HeardAt(const Capture& capture, std::size_t start, std::size_t index) override {
        return HeardLoop::HeardAt(capture, start, index);
    }
    bool Matches(const Capture& capture, std::size_t at, long long from,
                 std::size_t length) override {
        return m_loop.Matches(capture, at, from, length);
    }
    // Any sample not 0: what Wine hands over past a stop is the service's.
    std::optional<std::size_t> LastSound(const Capture& capture, std::size_t from,
                                         std::size_t to) override;
    // Wine scales and hands over the samples as they play, so a stop is heard at once.
    // What Wine handed the server before a stop still plays, a moment.
    double StopAllowance() override {
        return AudioOutputContract::Samples(AudioOutputContract::kAtOnce);
    }

private:
    MonitorCapture& m_capture;
    CAudioOutput& m_output;
    const HeardLoop& m_loop;
};
