#include "tests/windows/WinMMOutputProbe.h"

#include <gtest/gtest.h>

#include <thread>

void WinMMOutputProbe::Pass(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

Capture WinMMOutputProbe::CaptureUntil(double position) {
    EXPECT_TRUE(m_capture.WaitForCount(static_cast<std::size_t>(position) + 1));
    return m_capture.Samples();
}

std::optional<std::size_t> WinMMOutputProbe::LastSound(const Capture& capture, std::size_t from,
                                                       std::size_t to) {
    std::optional<std::size_t> last;
    for (std::size_t i = from; i < to && i < capture.size(); ++i)
        if (capture[i] != 0) last = i;
    return last;
}
