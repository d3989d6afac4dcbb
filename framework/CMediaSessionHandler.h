#pragma once

#include "framework/AfxTypes.h"

// Where the desktop's media controls send their commands, on the UI thread.
class CMediaSessionHandler {
public:
    // APPCOMMAND_MEDIA_PLAY_PAUSE, _PLAY, _PAUSE or _STOP, as the media keys name them.
    virtual void OnMediaCommand(UINT nCmd) = 0;
    // 0.0 (silent) to 1.0 (full).
    virtual void OnMediaVolume(double volume) = 0;

protected:
    ~CMediaSessionHandler() = default;
};
