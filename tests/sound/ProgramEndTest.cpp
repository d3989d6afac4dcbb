// The program's end on a real private server and a private display: the program's own
// application runs as its entry runs it, and a user moves the slider and closes the
// window at once. By the time the run returns, with the process still running and the
// main loop not run again, the audio service's streams go and the level chosen as the
// window closed is the one kept for the next start. Left to a static destructor at
// exit, the close would run the main loop after the toolkit's statics are gone.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "framework/AfxWinMain.h"
#include "framework/CSliderCtrl.h"
#include "framework/CWinApp.h"
#include "resources/resource.h"
#include "tests/sound/ChildProcess.h"
#include "tests/sound/MainLoop.h"
#include "tests/sound/PulseObserver.h"
#include "tests/sound/PulseService.h"
#include "tests/support/Hex.h"

using namespace std::chrono_literals;

namespace {

constexpr VolumeWord kRemembered = 0xCC00CC00;  // level 204, 80 %
constexpr pa_volume_t kRememberedAtTheServer = 52225;
constexpr UINT kChosen = 153;  // 60 %, chosen as the window closes
constexpr VolumeWord kChosenWord = 0x99009900;

auto Below(pa_volume_t level) {
    return [level](const PulseObserver::SinkInput& input) {
        return !input.volume.empty() && input.volume[0] < level;
    };
}

// Runs the program in a child: once its stream has counted up to the remembered level,
// the slider goes to kChosen and the window closes in the same moment, as Esc right
// after a drag does. Then after() says what the child returns, still in the program's
// process; "the stream never reached the remembered level" if the slider never moved.
std::string RunTheProgram(const std::function<std::string()>& after) {
    return RunInChild([&] {
        static bool moved = false;
        g_idle_add(
            [](gpointer) -> gboolean {
                // A step of the count-up first: the server's own volume for a new stream
                // may be the remembered one before the service has settled.
                PulseObserver observer;
                CWnd* dlg = AfxGetApp()->m_pMainWnd;
                if (observer.WaitForStream(Below(kRememberedAtTheServer)) &&
                    observer.WaitForStream(HasVolume(kRememberedAtTheServer))) {
                    auto* slider = static_cast<CSliderCtrl*>(dlg->GetDlgItem(IDC_VOLUME));
                    slider->SetPos(static_cast<int>(kChosen));
                    dlg->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, kChosen),
                                     reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
                    moved = true;
                }
                dlg->SendMessage(WM_CLOSE);
                return G_SOURCE_REMOVE;
            },
            nullptr);
        AfxWinMain();
        return moved ? after() : std::string("the stream never reached the remembered level");
    });
}

}  // namespace

TEST(ProgramEnd, TheProgramEndsWithTheServiceStreamsGone) {
    Remember(kRemembered);
    const std::string result = RunTheProgram([] {
        PulseObserver observer;
        return std::string(
            RunUntil([&] { return observer.OurStreams().empty(); }, 10s) ? "closed" : "still open");
    });
    EXPECT_EQ(result, "closed");
}

TEST(ProgramEnd, TheProgramEndKeepsTheLevelChosenAsTheWindowClosed) {
    Remember(kRemembered);
    // The child ends as soon as the run returns: nothing but the run files the level.
    ASSERT_EQ(RunTheProgram([] { return std::string("ended"); }), "ended");
    EXPECT_EQ(ReadInANewProcess(kChosenWord), Hex(kChosenWord));
}
