/*
 * Sends system and media commands to a main window through a driver and compares the outcome with
 * fixed expectations. Each check collects its results in local vectors while the script runs
 * inside the window's message loop, and compares them once Run has returned. The fake sound's log
 * is emptied before each media command, so that what it holds afterwards is put down to that
 * command.
 */
#include "tests/support/MainWindowContract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MainWindowContract {

void ExpectCommandsTenToOneFAllOpenTheAboutBoxAndNoOthers(MainWindowDriver& window) {
    std::vector<UINT> opening;
    window.Run([&] {
        for (UINT id = 0; id < 0x1000; ++id) {
            const int before = window.AboutBoxesOpened();
            window.Send(WM_SYSCOMMAND, id, 0);
            if (window.AboutBoxesOpened() != before) opening.push_back(id);
        }
    });
    std::vector<UINT> expected;
    for (UINT id = 0x10; id <= 0x1F; ++id) expected.push_back(id);
    EXPECT_EQ(opening, expected);
}

void ExpectMediaCommandsDoWhatTheButtonDoesOrNothing(MainWindowDriver& window, CallLog& sound) {
    struct Case {
        UINT command;
        std::vector<std::string> calls;  // of the fake sound
    };
    const std::vector<std::string> start = {"vol 0x00000000", "start"}, stop = {"stop"}, none;
    // The rows run in order, each from the state the one before left: pause and stop do nothing
    // while off, play starts, a second play does nothing, pause stops, and play/pause flips
    // whatever it finds.
    const Case cases[] = {
        {APPCOMMAND_MEDIA_PAUSE, none},      {APPCOMMAND_MEDIA_STOP, none},
        {APPCOMMAND_MEDIA_PLAY, start},      {APPCOMMAND_MEDIA_PLAY, none},
        {APPCOMMAND_MEDIA_PAUSE, stop},      {APPCOMMAND_MEDIA_PLAY_PAUSE, start},
        {APPCOMMAND_MEDIA_STOP, stop},       {APPCOMMAND_MEDIA_PLAY_PAUSE, start},
        {APPCOMMAND_MEDIA_PLAY_PAUSE, stop},
    };
    // What the window did with each, and with the other command.
    std::vector<std::vector<std::string>> calls;
    std::vector<LRESULT> results;
    std::vector<bool> patternShown;
    std::vector<std::string> otherCalls;
    window.Run([&] {
        auto send = [&](LPARAM lParam) {
            return window.Send(WM_APPCOMMAND, window.Button(), lParam);
        };
        for (const Case& c : cases) {
            sound.calls.clear();
            // The high word holds the command, with the device in its top four bits;
            // FAPPCOMMAND_KEY is zero there, so the command's value is unchanged.
            results.push_back(send(MAKELPARAM(0, c.command | FAPPCOMMAND_KEY)));
            calls.push_back(sound.calls);
            patternShown.push_back(window.PatternShown());
        }
        sound.calls.clear();
        send(MAKELPARAM(0, 10 /* APPCOMMAND_VOLUME_UP */));
        otherCalls = sound.calls;
    });

    // Without this, a script that never ran would leave the loop below nothing to compare, and the
    // check would pass.
    ASSERT_EQ(calls.size(), std::size(cases));
    bool on = false;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "command " << i << ": " << cases[i].command);
        EXPECT_EQ(calls[i], cases[i].calls);
        EXPECT_EQ(results[i], TRUE);
        // The pattern shows while the sound is on.
        if (!cases[i].calls.empty()) on = cases[i].calls.back() == "start";
        EXPECT_EQ(patternShown[i], on);
    }
    EXPECT_EQ(otherCalls, std::vector<std::string>{});
}

}  // namespace MainWindowContract
