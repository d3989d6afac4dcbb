#pragma once

#include "framework/CDialog.h"
#include "framework/CMediaSession.h"
#include "framework/CMediaSessionHandler.h"
#include "framework/CSliderCtrl.h"
#include "playback/CIndicator.h"
#include "ui/CSleepTimerMenu.h"
#include "volume/CAudioOutput.h"
#include "volume/CDeviceVolumeListener.h"
#include "volume/CTitleView.h"
#include "volume/CVolumeRamp.h"

// The program's window: the button, the slider and the pattern. Its messages drive
// the volume ramp and the sound switch; it shows the ramp's title and the pattern.
// A device volume read only after the window showed is the start level after all.
// The desktop's media controls and the media keys do what the button and the slider do.
class CNoiseDlg : public CDialog,
                  private CTitleView,
                  private CIndicator,
                  private CDeviceVolumeListener,
                  private CMediaSessionHandler {
public:
    explicit CNoiseDlg(CWnd* pParent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HICON OnQueryDragIcon();
    afx_msg void OnSound();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnAppCommand(CWnd* pWnd, UINT nCmd, UINT nDevice, UINT nKey);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    void ShowTitle(const char* text) override;
    void Show() override;
    void Hide() override;
    void OnDeviceVolume(VolumeWord word) override;

    CVolumeRamp m_ramp;
    CSliderCtrl m_slider;
    HICON m_hIcon;
    bool m_levelChosen = false;  // the user has moved the slider
    CSleepTimerMenu m_sleepTimer{m_ramp, CAudioOutput::Default(), *this};

    // The desktop's media controls.
    void OnMediaCommand(UINT nCmd) override;
    void OnMediaVolume(double volume) override;
    CMediaSession m_media;
};
