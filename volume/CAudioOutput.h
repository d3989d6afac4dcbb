#pragma once

#include <optional>

#include "volume/Level.h"

class CDeviceVolumeListener;

// The four operations on the computer's audio output that the program relies on, and
// where a volume read late goes. None of them waits for sound to finish; all are
// called from the UI thread.
class CAudioOutput {
public:
    virtual ~CAudioOutput() = default;

    // Device 0's present volume. A service that will know it only later answers 0
    // (silent) for now, so that a ramp started from it writes nothing, and tells the
    // listener once it knows: also with no device, once one comes.
    // It may run the main loop inside itself a moment: other callbacks can run meanwhile.
    virtual VolumeWord GetDeviceVolume() = 0;
    // Takes effect at once, also on sound already playing.
    virtual void SetDeviceVolume(VolumeWord word) = 0;
    // Plays the embedded noise sample from its first sample, looped until stopped.
    virtual void StartLoop() = 0;
    // Stops the loop at once.
    virtual void StopPlayback() = 0;
    // Who is told device 0's volume when GetDeviceVolume had to answer without it; null
    // for nobody. A service that always answers in time never tells anyone.
    virtual void SetVolumeListener(CDeviceVolumeListener* /*listener*/) {}
    // While set, the volume that a service which keeps one for the next start keeps,
    // whatever is set meanwhile (a fade the user did not choose); none: the volumes
    // set, as they come.
    virtual void SetVolumeToKeep(std::optional<VolumeWord> /*word*/) {}

    // The platform's own service, one per process; defined by the platform backend.
    static CAudioOutput& Default();
    // Ends the platform's service, if Default() made it, while the program still runs:
    // the sound stops and the last volume set reaches the device. Later calls on it do
    // nothing. The application calls it once its window has closed.
    // It may run the main loop inside itself, two seconds at most, waiting on the device.
    static void CloseDefault();
};
