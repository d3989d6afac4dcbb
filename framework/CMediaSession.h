#pragma once

#include "framework/AfxTypes.h"

class CMediaSessionHandler;
class CWnd;

// The program among the desktop's media controls (a panel's player applet, the lock
// screen, a remote control's daemon): its name, whether it plays and its volume; their
// commands go to the handler. Windows needs none: its media keys come to the focused
// window as WM_APPCOMMAND, which the message map takes.
class CMediaSession {
public:
    CMediaSession() = default;
    ~CMediaSession();
    CMediaSession(const CMediaSession&) = delete;
    CMediaSession& operator=(const CMediaSession&) = delete;

    // Joins the controls once the window has shown its first frame, so that its start
    // waits for nothing of them; where the desktop has none, quietly not at all.
    // identity: the program's name as people read it; desktopEntry: its desktop file's
    // name without ".desktop"; title: what it plays. A null identity joins nothing.
    void Start(CWnd& wnd, LPCTSTR identity, LPCTSTR desktopEntry, LPCTSTR title,
               CMediaSessionHandler& handler);
    // Leaves them; the destructor calls it.
    void Stop();
    void SetPlaying(bool playing);
    // 0.0 (silent) to 1.0 (full).
    void SetVolume(double volume);

private:
    struct Impl;  // the backend's, from Start to Stop
    Impl* m_impl = nullptr;
    bool m_playing = false;
    double m_volume = 0.0;
};
