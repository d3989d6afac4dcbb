#pragma once

#include "playback/CIndicator.h"
#include "tests/support/FakeAudioOutput.h"

// Logs "show" and "hide" beside the sound's calls.
class FakeIndicator : public CIndicator {
public:
    explicit FakeIndicator(CallLog& log) : m_log(log) {}
    void Show() override { m_log.Add("show"); }
    void Hide() override { m_log.Add("hide"); }

private:
    CallLog& m_log;
};
