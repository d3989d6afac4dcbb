#pragma once

// The media keys' commands in a row, as WM_APPCOMMAND brings them to the main window,
// and what each does to the sound: what the button does (a start restarts the glide
// from silence), or nothing. The sound is off before the first and after the last. The
// same on every backend: each sends the commands its own way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../unit/FakeAudioOutput.h"
#include "framework/AfxTypes.h"

struct MediaCommandCase {
    UINT command;
    std::vector<std::string> calls;  // of the fake sound
};

inline std::vector<MediaCommandCase> MediaCommandCases() {
    const std::vector<std::string> start = {"vol 0x00000000", "start"}, stop = {"stop"}, none;
    return {{APPCOMMAND_MEDIA_PAUSE, none},     {APPCOMMAND_MEDIA_STOP, none},
            {APPCOMMAND_MEDIA_PLAY, start},     {APPCOMMAND_MEDIA_PLAY, none},
            {APPCOMMAND_MEDIA_PAUSE, stop},     {APPCOMMAND_MEDIA_PLAY_PAUSE, start},
            {APPCOMMAND_MEDIA_STOP, stop},      {APPCOMMAND_MEDIA_PLAY_PAUSE, start},
            {APPCOMMAND_MEDIA_PLAY_PAUSE, stop}};
}

// What the window did with each command, and with one it leaves to the default handling.
struct MediaCommandRun {
    std::vector<std::vector<std::string>> calls;
    std::vector<LRESULT> results;
    std::vector<bool> patternShown;
    std::vector<std::string> otherCalls;
};

// send(lParam) gives the window one command from the focused button; shown() says whether
// the pattern shows.
inline void SendMediaCommands(CallLog& log, MediaCommandRun& run,
                              const std::function<LRESULT(LPARAM)>& send,
                              const std::function<bool()>& shown) {
    for (const MediaCommandCase& c : MediaCommandCases()) {
        log.calls.clear();
        run.results.push_back(send(MAKELPARAM(0, c.command | FAPPCOMMAND_KEY)));
        run.calls.push_back(log.calls);
        run.patternShown.push_back(shown());
    }
    log.calls.clear();
    send(MAKELPARAM(0, 10 /* APPCOMMAND_VOLUME_UP */));
    run.otherCalls = log.calls;
}

// The calls of each case, TRUE for each (the window took it), the pattern showing while
// the sound is on, and nothing for the other command.
inline void ExpectMediaCommands(const MediaCommandRun& run) {
    const auto cases = MediaCommandCases();
    ASSERT_EQ(run.calls.size(), cases.size());
    bool on = false;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "command " << i << ": " << cases[i].command);
        EXPECT_EQ(run.calls[i], cases[i].calls);
        EXPECT_EQ(run.results[i], TRUE);
        if (!cases[i].calls.empty()) on = cases[i].calls.back() == "start";
        EXPECT_EQ(run.patternShown[i], on);
    }
    EXPECT_EQ(run.otherCalls, std::vector<std::string>{});
}
