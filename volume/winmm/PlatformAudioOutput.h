#pragma once

// The service CAudioOutput::Default makes on this platform (volume/DefaultAudioOutput.cpp).
// Closing ends it with its refill thread, while the program still runs, not in a
// destructor during exit.
#include "volume/winmm/CWinMMAudioOutput.h"

using CPlatformAudioOutput = CWinMMAudioOutput;
