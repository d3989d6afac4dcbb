// Device 0's volume on a real private server (see tests/harness/with-sound-server).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/sound/ChildProcess.h"
#include "tests/sound/MainLoop.h"
#include "tests/sound/PulseObserver.h"
#include "tests/sound/PulseService.h"
#include "tests/support/AudioOutputContract.h"
#include "volume/CDeviceVolumeListener.h"
#include "volume/pulse/CPulseAudioOutput.h"
#include "volume/pulse/PulseVolume.h"

using namespace std::chrono_literals;

namespace {

// The least volume the server remembers as itself. PulseAudio and WirePlumber 0.4 keep
// a stream's volume as a float: one step of the word. WirePlumber 0.5 keeps it as JSON
// text, the linear (cubic) volume with six decimals: one step (3.6e-15) comes back as
// 0, and the least it keeps is 0x028F, whose cube (0.000000998) it writes 0.000001.
VolumeWord SmallestRemembered() {
    const char* version = std::getenv("VESK_WIREPLUMBER_VERSION");
    int major = 0, minor = 0;
    const bool sixDecimals =
        version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && (major > 0 || minor >= 5);
    return sixDecimals ? 0x028F028F : 0x00010001;
}

// "stop", "start", "pause" or "resume" the private server; true when done.
bool Control(const char* command) {
    const char* ctl = std::getenv("VESK_SOUND_SERVER_CTL");
    return ctl && std::system((std::string(ctl) + " " + command).c_str()) == 0;
}

void RunControl(const char* command) {
    ASSERT_TRUE(Control(command)) << command << " (run under tests/harness/with-sound-server)";
}

// Keeps the volume the service tells it late.
struct LateVolume final : CDeviceVolumeListener {
    std::optional<VolumeWord> word;
    void OnDeviceVolume(VolumeWord told) override { word = told; }
};

}  // namespace

TEST(DeviceVolume, StreamIsOursCorkedAndCarriesNoRole) {
    CPulseAudioOutput output(Noise());
    ASSERT_TRUE(WaitReady(output));
    PulseObserver observer;
    const auto stream = observer.WaitForStream([](const auto&) { return true; });
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->iconName, "vesk-noise");
    EXPECT_EQ(stream->role, "");
    EXPECT_TRUE(stream->corked);
    EXPECT_EQ(stream->volume.size(), 1u);
}

TEST(DeviceVolume, AnUnplayableImageStillCarriesTheVolumeAndPlaysNothing) {
    const std::uint8_t garbage[64] = {'R', 'I', 'F', 'F'};
    CPulseAudioOutput output(garbage);
    ASSERT_TRUE(WaitReady(output));
    output.SetDeviceVolume(0x80008000);
    output.StartLoop();
    PulseObserver observer;
    EXPECT_TRUE(observer.WaitForStream(HasVolume(32769)));
    RunFor(500ms);
    const auto stream = observer.WaitForStream([](const auto&) { return true; });
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->corked);
}

TEST(DeviceVolume, SetArrivesWithTheExactMapping) {
    struct Case {
        VolumeWord word;
        pa_volume_t server;
    };
    // Linear per channel, rounded to nearest; only the left half counts.
    const Case cases[] = {
        {0x00000000, PA_VOLUME_MUTED},
        {0x00010001, 1},
        {0x01000100, 256},
        {0x7FFF7FFF, 32767},
        {0x80008000, 32769},
        {0xCC00CC00, 52225},
        {0xFE00FE00, 65025},
        {0xFFFFFFFF, PA_VOLUME_NORM},
        {0x0000FFFF, PA_VOLUME_NORM},
        {0xFFFF0000, PA_VOLUME_MUTED},
    };
    CPulseAudioOutput output(Noise());
    ASSERT_TRUE(WaitReady(output));
    PulseObserver observer;
    for (const Case& c : cases) {
        output.SetDeviceVolume(c.word);
        EXPECT_TRUE(observer.WaitForStream(HasVolume(c.server)))
            << Hex(c.word) << " should reach the server as " << c.server;
    }
}

// As the desktop's mixer reads the stream's volume back.
TEST(DeviceVolume, EveryLevelReadsBackAsItWasSet) {
    CPulseAudioOutput output(Noise());
    ASSERT_TRUE(WaitReady(output));
    PulseObserver observer;
    auto seen = [&observer](VolumeWord expected) {
        std::optional<VolumeWord> word;
        const auto until = std::chrono::steady_clock::now() + 5s;
        for (bool first = true; word != expected && std::chrono::steady_clock::now() < until;
             first = false) {
            if (!first) RunFor(10ms);
            const auto streams = observer.OurStreams();
            word.reset();
            if (streams.size() == 1 && streams[0].volume.size() == 1)
                word = BothChannels(PulseToChannel(streams[0].volume[0]));
        }
        return word;
    };
    EXPECT_EQ(AudioOutputContract::ReadBackFaults(output, seen), "");
}

TEST(DeviceVolume, CloseWaitsForTheLastStepOfAGlide) {
    // Steps sent one after the other with no wait between them: the last one wins,
    // and all of them are confirmed before Close returns.
    const std::string glide = RunInChild([] {
        CPulseAudioOutput output(Noise());
        if (!WaitReady(output)) return std::string("not ready");
        for (unsigned level = 0; level <= 200; ++level) output.SetDeviceVolume(level * 0x01000100u);
        output.Close();
        return std::string("done");
    });
    ASSERT_EQ(glide, "done");
    // The stream is gone after Close; the server remembers what it saw last.
    EXPECT_EQ(ReadInANewProcess(0xC800C800), Hex(0xC800C800));
}

TEST(DeviceVolume, ASecondProcessReadsWhatTheFirstLeft) {
    struct Case {
        VolumeWord set;
        VolumeWord read;
    };
    // Read back: the one channel in both halves; the right half of a set is ignored.
    const VolumeWord least = SmallestRemembered();
    const Case cases[] = {
        {0xCC00CC00, 0xCC00CC00}, {0x00000000, 0x00000000}, {0x0000FFFF, 0xFFFFFFFF},
        {0x12348000, 0x80008000}, {least, least},
    };
    for (const Case& c : cases) {
        const std::string first = RunInChild([&] {
            CPulseAudioOutput output(Noise());
            output.SetDeviceVolume(c.set);  // before the stream is ready: kept, then applied
            output.Close();
            return std::string("done");
        });
        ASSERT_EQ(first, "done");
        EXPECT_EQ(ReadInANewProcess(c.read), Hex(c.read)) << "after setting " << Hex(c.set);
    }
}

TEST(DeviceVolume, TheRememberedVolumeOutlivesTheServer) {
    Remember(0x33003300);
    RunControl("stop");
    RunControl("start");
    EXPECT_EQ(ReadInANewProcess(0x33003300), Hex(0x33003300));
}

TEST(DeviceVolume, AboveFullReadsAsFull) {
    const std::string first = RunInChild([] {
        CPulseAudioOutput output(Noise());
        if (!WaitReady(output)) return std::string("not ready");
        // The user turns the stream up to 150 % in the desktop's mixer.
        PulseObserver observer;
        const auto stream = observer.WaitForStream([](const auto&) { return true; });
        if (!stream) return std::string("no stream");
        const std::string command =
            "pactl set-sink-input-volume " + std::to_string(stream->index) + " 150%";
        if (std::system(command.c_str()) != 0) return std::string("pactl failed");
        if (!observer.WaitForStream(HasVolume(PA_VOLUME_NORM * 3 / 2))) return std::string("unset");
        return Hex(output.GetDeviceVolume());
    });
    EXPECT_EQ(first, Hex(0xFFFFFFFF));
    EXPECT_EQ(ReadInANewProcess(0xFFFFFFFF), Hex(0xFFFFFFFF));
}

TEST(DeviceVolume, SetAfterTheServerRestartedArrives) {
    CPulseAudioOutput output(Noise());
    ASSERT_TRUE(WaitReady(output));
    output.SetDeviceVolume(0x80008000);
    {
        PulseObserver observer;
        ASSERT_TRUE(observer.WaitForStream(HasVolume(32769)));
    }
    RunControl("stop");
    ASSERT_TRUE(RunUntil([&] { return !output.IsReady(); }, 20s));
    output.SetDeviceVolume(0x40004000);  // while the server is away: kept
    output.StartLoop();                  // and harmless
    output.StopPlayback();
    RunControl("start");
    PulseObserver observer;
    // Back: the latest request is applied...
    EXPECT_TRUE(observer.WaitForStream(HasVolume(16384)));
    // ...and the next one arrives.
    output.SetDeviceVolume(0xFE00FE00);
    EXPECT_TRUE(observer.WaitForStream(HasVolume(65025)));
}

TEST(DeviceVolume, AServerThatAnswersLateHasItsVolumeToldAndKept) {
    struct Case {
        const char* away;  // how the server is away while the service starts...
        const char* back;  // ...and comes back
        bool closeFirst;   // the service closes as it comes back, before it has answered
    };
    const Case cases[] = {
        {"pause", "resume", false},  // too busy to answer: a machine at login
        {"pause", "resume", true},
        {"stop", "start", false},  // not there yet
    };
    Remember(0x33003300);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.away) + (c.closeFirst ? ", closed on " : ", then ") + c.back);
        RunControl(c.away);
        const std::string result = RunInChild([&c] {
            CPulseAudioOutput output(Noise());
            LateVolume late;
            output.SetVolumeListener(&late);
            const auto start = std::chrono::steady_clock::now();
            const VolumeWord read = output.GetDeviceVolume();
            if (read != 0 || std::chrono::steady_clock::now() - start > 1s)
                return "read " + Hex(read) + " without the server";
            // Set without knowing the server's volume: never to be sent in its place.
            if (c.closeFirst) output.SetDeviceVolume(0);
            if (!Control(c.back)) return std::string("not back");
            if (c.closeFirst) {
                output.Close();
                return std::string(late.word ? "told" : "closed");
            }
            if (!RunUntil([&] { return late.word.has_value(); }, 20s)) return std::string("untold");
            // And the stream still has it: nothing was sent in its place.
            PulseObserver observer;
            const auto stream = observer.WaitForStream([](const auto&) { return true; });
            if (!stream || stream->volume.empty() || PulseToChannel(stream->volume[0]) != 0x3300)
                return std::string("changed");
            return Hex(*late.word);
        });
        EXPECT_EQ(result, c.closeFirst ? "closed" : Hex(0x33003300));
        EXPECT_EQ(ReadInANewProcess(0x33003300), Hex(0x33003300));
    }
}

// The window asks as it is built, before the main loop has run: the answer comes
// later, and what a window draws first waits for it on PulseAudio (a few ms), not for
// PipeWire's (a third of a second).
TEST(DeviceVolume, ANewStreamsVolumeIsToldLateButBeforeTheFirstFrameOnPulseAudio) {
    Remember(0x33003300);
    const std::string result = RunInChild([] {
        CPulseAudioOutput output(Noise());
        LateVolume late;
        output.SetVolumeListener(&late);
        if (output.GetDeviceVolume() != 0 || late.word) return std::string("answered at once");
        // Where the toolkit draws (GDK_PRIORITY_REDRAW): below the server's events.
        struct Frame {
            bool drawn = false;
            bool told = false;
            LateVolume* late;
        } frame{false, false, &late};
        g_idle_add_full(
            G_PRIORITY_HIGH_IDLE + 20,
            [](gpointer data) -> gboolean {
                auto* f = static_cast<Frame*>(data);
                f->drawn = true;
                f->told = f->late->word.has_value();
                return G_SOURCE_REMOVE;
            },
            &frame, nullptr);
        if (!RunUntil([&] { return frame.drawn; }, 20s)) return std::string("never drawn");
        if (!RunUntil([&] { return late.word.has_value(); }, 20s)) return std::string("untold");
        return Hex(*late.word) + (frame.told ? ", told before the frame" : ", told after it");
    });
    const bool pulseAudio = std::string(std::getenv("VESK_SOUND_SERVER")) == "pulseaudio";
    EXPECT_EQ(result,
              Hex(0x33003300) + (pulseAudio ? ", told before the frame" : ", told after it"));
}

namespace {

// One glide as the ramp makes it, a level a tick, with the main loop running between.
void Glide(CPulseAudioOutput& output, unsigned from, unsigned to, unsigned stopAt = 256) {
    for (unsigned level = from;; level = level < to ? level + 1 : level - 1) {
        if (level == stopAt) kill(getpid(), SIGKILL);  // as a user's kill -9 would
        output.SetDeviceVolume(level * 0x01000100u);
        if (level == to) return;
        RunFor(20ms);
    }
}

}  // namespace

// The server would remember each step of a glide: a program killed half-way, or a
// second one started meanwhile, must find the level chosen, not a step.
TEST(KeptLevel, AGlideCutShortLeavesTheLevelItRestedAtBefore) {
    struct Case {
        const char* glide;
        unsigned chosen;  // glided to first and rested at for a few ticks; 0: none
        unsigned from, to, killedAt;
        VolumeWord kept;
    };
    const Case cases[] = {
        {"the count-up at a start", 0, 1, 0xCC, 0x50, 0xCC00CC00},
        {"down from it", 0, 0xCC, 0x20, 0x90, 0xCC00CC00},
        // Switched on at once: the fade-in starts with a jump to silence.
        {"a fade-in to a level just chosen", 0x99, 0, 0x99, 0x90, 0x99009900},
    };
    Remember(0xCC00CC00);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glide);
        const std::string killed = RunInChild([&c] {
            CPulseAudioOutput output(Noise());
            if (!WaitReady(output)) return std::string("not ready");
            if (c.chosen != 0) {
                Glide(output, 0xCC, c.chosen);
                RunFor(100ms);
            }
            Glide(output, c.from, c.to, c.killedAt);
            return std::string("never killed");
        });
        ASSERT_EQ(killed, "child failed");
        EXPECT_EQ(ReadInANewProcess(c.kept), Hex(c.kept));
    }
}

TEST(KeptLevel, ASecondProcessFindsTheLevelKeptNotAStepAndALevelThatHeldIsKept) {
    Remember(0xCC00CC00);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const pid_t first = fork();
    if (first == 0) {
        close(fds[0]);
        CPulseAudioOutput output(Noise());
        if (!WaitReady(output)) _exit(1);
        Glide(output, 0xCC, 0xB0);
        if (write(fds[1], "g", 1) != 1) _exit(1);  // under way: 2.2 s still to go
        Glide(output, 0xB0, 0x40);
        RunFor(60s);  // holds still until killed
        _exit(0);
    }
    close(fds[1]);
    char gliding = 0;
    ASSERT_EQ(read(fds[0], &gliding, 1), 1) << "the first process never glided";
    close(fds[0]);
    EXPECT_EQ(ReadInANewProcess(0xCC00CC00), Hex(0xCC00CC00)) << "read while the first glides";
    // Once it has held still a moment, that is the level kept...
    EXPECT_EQ(ReadInANewProcess(0x40004000), Hex(0x40004000)) << "read once it holds";
    // ...also when the program never gets to close.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    EXPECT_EQ(ReadInANewProcess(0x40004000), Hex(0x40004000)) << "read after it was killed";
}

// PipeWire's session manager files a stream's volume on its own time, after the server
// has taken it. One that stalls just then (here stopped as the level is filed, and
// going on a few seconds later) must not lose the level: it is kept once it runs.
TEST(KeptLevel, ALevelFiledWhileTheSessionManagerStallsIsKeptOnceItRuns) {
    const char* tmp = std::getenv("VESK_SOUND_TMP");
    if (std::string(std::getenv("VESK_SOUND_SERVER")) != "pipewire" || !tmp)
        GTEST_SKIP() << "PipeWire's session manager only";
    pid_t manager = 0;
    if (FILE* f = std::fopen((std::string(tmp) + "/pids/wireplumber").c_str(), "r")) {
        if (std::fscanf(f, "%d", &manager) != 1) manager = 0;
        std::fclose(f);
    }
    ASSERT_GT(manager, 0);
    Remember(0xCC00CC00);
    const pid_t holding = fork();
    if (holding == 0) {
        CPulseAudioOutput output(Noise());
        if (!WaitReady(output)) _exit(1);
        output.SetDeviceVolume(0x40004000);
        RunFor(60s);  // holds still until killed
        _exit(0);
    }
    // The stream that files the level comes with the level kept, and is changed to the
    // new one a moment later: the manager stops in between.
    const std::string stall = RunInChild([manager] {
        PulseObserver observer;
        if (!observer.Connected()) return std::string("no observer");
        auto filing = [&observer] {
            const auto streams = observer.OurStreams("Volume");
            return streams.size() == 1 && streams[0].volume.size() == 1 &&
                   BothChannels(PulseToChannel(streams[0].volume[0])) == 0xCC00CC00;
        };
        if (!RunUntil(filing, 20s)) return std::string("nothing filed the level");
        kill(manager, SIGSTOP);
        const bool gone =
            RunUntil([&observer] { return observer.OurStreams("Volume").empty(); }, 4s);
        kill(manager, SIGCONT);
        return std::string(gone ? "filed while stopped" : "waited for it");
    });
    EXPECT_NE(stall, "nothing filed the level");
    EXPECT_EQ(ReadInANewProcess(0x40004000), Hex(0x40004000)) << stall;
    kill(holding, SIGKILL);
    waitpid(holding, nullptr, 0);
    EXPECT_EQ(ReadInANewProcess(0x40004000), Hex(0x40004000)) << "read after it was killed";
}

// A fade that the user did not choose, its steps slower than a level takes to be kept (a
// sleep timer's at a low level): killed in it, the next start finds the level to keep;
// once that is let go, a volume that holds is kept again.
TEST(KeptLevel, AVolumeToKeepStandsForTheStepsSetMeanwhileUntilLetGo) {
    struct Case {
        const char* name;
        bool letGo;
        VolumeWord kept;
    } cases[] = {{"killed in the fade", false, 0xCC00CC00},
                 {"let go, then killed", true, 0xC800C800}};
    Remember(0xCC00CC00);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        const pid_t fading = fork();
        if (fading == 0) {
            close(fds[0]);
            CPulseAudioOutput output(Noise());
            if (!WaitReady(output)) _exit(1);
            output.SetVolumeToKeep(0xCC00CC00);
            for (unsigned level = 0xCB; level >= 0xC8; --level) {
                output.SetDeviceVolume(level * 0x01000100u);
                RunFor(1300ms);
            }
            if (c.letGo) {
                output.SetVolumeToKeep(std::nullopt);
                // Held still, as a user would, till the level held is filed.
                RunFor(3s);
            }
            if (write(fds[1], "f", 1) != 1) _exit(1);
            RunFor(60s);  // holds still until killed
            _exit(0);
        }
        close(fds[1]);
        char faded = 0;
        ASSERT_EQ(read(fds[0], &faded, 1), 1) << "the fade never ended";
        close(fds[0]);
        EXPECT_EQ(ReadInANewProcess(c.kept), Hex(c.kept)) << "read while it runs";
        kill(fading, SIGKILL);
        waitpid(fading, nullptr, 0);
        EXPECT_EQ(ReadInANewProcess(c.kept), Hex(c.kept)) << "read after it was killed";
    }
}

TEST(NoServer, GetDeviceVolumeReadsSilenceWithinItsBound) {
    CPulseAudioOutput output(Noise());
    LateVolume late;
    output.SetVolumeListener(&late);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(output.GetDeviceVolume(), 0u);
    output.SetDeviceVolume(0x80008000);
    output.StartLoop();
    output.StopPlayback();
    output.Close();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, 1500ms);
    EXPECT_FALSE(late.word);
    // A retry in the background does no harm either.
    CPulseAudioOutput again(Noise());
    RunFor(1200ms);
    EXPECT_EQ(again.GetDeviceVolume(), 0u);
}
