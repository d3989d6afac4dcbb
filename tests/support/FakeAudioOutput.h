/*
 * Stands in for the audio output and the title view, so that tests can check what the volume and
 * playback code asks of them. Both fakes append to one CallLog passed in by reference, which keeps
 * the order of calls across them. Volume writes, starts, stops and titles become text; reads, the
 * listener and the volume to keep leave no entry and are seen through the accessors.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "volume/CAudioOutput.h"
#include "volume/CDeviceVolumeListener.h"
#include "volume/CTitleView.h"

// Records every call, in order, as text: "vol 0x01000100", "start", "stop", "title Vesk Noise 0".
struct CallLog {
    std::vector<std::string> calls;
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

class FakeAudioOutput : public CAudioOutput {
public:
    explicit FakeAudioOutput(CallLog& log, VolumeWord device = 0) : m_log(log), m_device(device) {}

    VolumeWord GetDeviceVolume() override { return m_device; }
    void SetDeviceVolume(VolumeWord word) override {
        m_device = word;
        char text[24];
        std::snprintf(text, sizeof text, "vol 0x%08X", word);
        m_log.Add(text);
    }
    void StartLoop() override { m_log.Add("start"); }
    void StopPlayback() override { m_log.Add("stop"); }
    void SetVolumeListener(CDeviceVolumeListener* listener) override { m_listener = listener; }
    void SetVolumeToKeep(std::optional<VolumeWord> word) override { m_toKeep = word; }

    VolumeWord Device() const { return m_device; }
    CDeviceVolumeListener* Listener() const { return m_listener; }
    std::optional<VolumeWord> ToKeep() const { return m_toKeep; }
    // What a service does when it learns the device's volume only after being asked.
    void AnswerLate(VolumeWord word) {
        // Stored before the listener is told, so a listener that reads the device volume back gets
        // the new word. Nothing is logged, as this is not a write by the code under test.
        m_device = word;
        if (m_listener) m_listener->OnDeviceVolume(word);
    }

private:
    CallLog& m_log;
    VolumeWord m_device;
    CDeviceVolumeListener* m_listener = nullptr;
    std::optional<VolumeWord> m_toKeep;
};

class FakeTitleView : public CTitleView {
public:
    explicit FakeTitleView(CallLog& log) : m_log(log) {}
    void ShowTitle(const char* text) override {
        m_title = text;
        m_log.Add(std::string("title ") + text);
    }
    const std::string& Title() const { return m_title; }

private:
    CallLog& m_log;
    std::string m_title = "Vesk Noise";
};
