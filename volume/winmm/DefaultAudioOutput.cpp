#include "resources/Resources.h"
#include "resources/resource.h"
#include "volume/winmm/CWinMMAudioOutput.h"

namespace {

// Made on first use and never destroyed: CloseDefault ends it, with its refill thread,
// while the program still runs, not in a destructor during exit.
CWinMMAudioOutput* service = nullptr;

}  // namespace

CAudioOutput& CAudioOutput::Default() {
    if (service == nullptr) service = new CWinMMAudioOutput(FindResourceBytes(IDR_NOISE, "SOUND"));
    return *service;
}

void CAudioOutput::CloseDefault() {
    if (service != nullptr) service->Close();
}
