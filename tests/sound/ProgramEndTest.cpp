// The program's end on a real private server: the framework's entry has closed the
// audio service by the time it returns, rather than leaving it to a static destructor
// that would run the main loop during exit, after the toolkit's statics are gone.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "framework/AfxWinMain.h"
#include "framework/CWinApp.h"
#include "tests/sound/ChildProcess.h"
#include "tests/sound/MainLoop.h"
#include "tests/sound/PulseObserver.h"
#include "volume/CAudioOutput.h"

using namespace std::chrono_literals;

namespace {

// Stands in for the program: its run sets a volume, as the main window's end does, and
// returns with the service's stream still there.
class App : public CWinApp {
public:
    bool streamSeen = false;

    BOOL InitInstance() override {
        CAudioOutput::Default().SetDeviceVolume(0x33003300);
        PulseObserver observer;
        streamSeen = observer.WaitForStream([](const auto&) { return true; }).has_value();
        return FALSE;
    }
};

}  // namespace

TEST(ProgramEnd, TheEntryHasClosedTheAudioServiceWhenItReturns) {
    const std::string result = RunInChild([] {
        App app;
        AfxWinMain();
        if (!app.streamSeen) return std::string("no stream during the run");
        // Still inside the program, statics alive: the stream must go without its help.
        PulseObserver observer;
        return std::string(RunUntil([&] { return observer.OurStreams().empty(); }, 10s)
                               ? "closed"
                               : "still open");
    });
    EXPECT_EQ(result, "closed");
}
