// CMediaSession on Win32: nothing to join. The system sends the media keys to the
// focused window as WM_APPCOMMAND, which the window's message map takes.
#include "framework/CMediaSession.h"

CMediaSession::~CMediaSession() = default;

void CMediaSession::Start(CWnd&, LPCTSTR, LPCTSTR, LPCTSTR, CMediaSessionHandler&) {}

void CMediaSession::Stop() {}

void CMediaSession::SetPlaying(bool playing) {
    m_playing = playing;
}

void CMediaSession::SetVolume(double volume) {
    m_volume = volume;
}
