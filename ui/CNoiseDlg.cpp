#include "ui/CNoiseDlg.h"

#include <algorithm>
#include <cmath>

#include "framework/CDataExchange.h"
#include "framework/CMenu.h"
#include "framework/CPaintDC.h"
#include "framework/CString.h"
#include "framework/CWinApp.h"
#include "playback/CSoundSwitch.h"
#include "resources/resource.h"
#include "ui/CAboutBox.h"
#include "volume/CAudioOutput.h"

CNoiseDlg::CNoiseDlg(CWnd* pParent)
    : CDialog(IDD_VESKNOISE_DIALOG, pParent),
      m_ramp(CAudioOutput::Default(), *this),
      m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)) {}

void CNoiseDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_VOLUME, m_slider);
}

BEGIN_MESSAGE_MAP(CNoiseDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_SOUND, OnSound)
ON_WM_HSCROLL()
ON_WM_APPCOMMAND()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CNoiseDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            m_sleepTimer.AppendTo(*pSysMenu);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // The pattern covers the whole client area once shown.
    CRect rect;
    GetClientRect(&rect);
    GetDlgItem(IDC_PATTERN)->SetWindowPos(nullptr, 0, 0, rect.right, rect.bottom, SWP_NOZORDER);

    CAudioOutput& output = CAudioOutput::Default();
    output.SetVolumeListener(this);
    m_ramp.Init(output.GetDeviceVolume());

    m_slider.SetRangeMin(0, FALSE);
    m_slider.SetRangeMax(255, FALSE);
    m_slider.SetPos(static_cast<int>(m_ramp.Target()));
    m_slider.SetTicFreq(51);
    m_ramp.SetTarget(static_cast<Level>(m_slider.GetPos()));

    SetTimer(ID_GLIDE_TIMER, 20, nullptr);
    m_media.SetVolume(m_slider.GetPos() / 255.0);
    const CWinApp* app = AfxGetApp();
    m_media.Start(*this, app->m_pszAppName, app->m_pszExeName, "1/f noise", *this);
    return TRUE;
}

void CNoiseDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if (m_sleepTimer.OnCommand(nID & 0xFFF0, static_cast<Level>(m_slider.GetPos()))) return;
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutBox dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CNoiseDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        const int x = (rect.Width() - cxIcon + 1) / 2;
        const int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HICON CNoiseDlg::OnQueryDragIcon() {
    return m_hIcon;
}

void CNoiseDlg::OnSound() {
    CSoundSwitch(m_ramp, CAudioOutput::Default(), *this).Toggle();
}

void CNoiseDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    m_levelChosen = true;
    m_ramp.SetTarget(static_cast<Level>(m_slider.GetPos()));
    m_media.SetVolume(m_slider.GetPos() / 255.0);
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CNoiseDlg::OnTimer(UINT_PTR nIDEvent) {
    m_sleepTimer.OnTick(static_cast<Level>(m_slider.GetPos()));
    m_ramp.Tick();
    CDialog::OnTimer(nIDEvent);
}

void CNoiseDlg::OnDestroy() {
    m_media.Stop();
    CDialog::OnDestroy();
    CAudioOutput::Default().SetVolumeListener(nullptr);
    m_sleepTimer.OnDestroy(static_cast<Level>(m_slider.GetPos()));
    m_ramp.Finish();
}

void CNoiseDlg::ShowTitle(const char* text) {
    SetWindowText(text);
}

void CNoiseDlg::Show() {
    GetDlgItem(IDC_PATTERN)->ShowWindow(SW_SHOW);
    m_media.SetPlaying(true);
}

void CNoiseDlg::Hide() {
    GetDlgItem(IDC_PATTERN)->ShowWindow(SW_HIDE);
    m_media.SetPlaying(false);
}

// Until now the target was the silence GetDeviceVolume answered, so no tick wrote
// anything; from here the ramp glides up as at any start. A level the user chose
// meanwhile stays.
void CNoiseDlg::OnDeviceVolume(VolumeWord word) {
    if (m_levelChosen) return;
    m_ramp.SetTarget(CVolumeRamp::VolumeWordToLevel(word));
    m_slider.SetPos(static_cast<int>(m_ramp.Target()));
    m_ramp.SetTarget(static_cast<Level>(m_slider.GetPos()));
    m_sleepTimer.Follow(static_cast<Level>(m_slider.GetPos()));
    m_media.SetVolume(m_slider.GetPos() / 255.0);
}

// The media keys.
void CNoiseDlg::OnAppCommand(CWnd* pWnd, UINT nCmd, UINT nDevice, UINT nKey) {
    switch (nCmd) {
        case APPCOMMAND_MEDIA_PLAY_PAUSE:
        case APPCOMMAND_MEDIA_PLAY:
        case APPCOMMAND_MEDIA_PAUSE:
        case APPCOMMAND_MEDIA_STOP:
            OnMediaCommand(nCmd);
            break;
        default:
            CDialog::OnAppCommand(pWnd, nCmd, nDevice, nKey);
    }
}

// What the button does, but Play while the sound is on, and Pause or Stop while it is
// off, change nothing.
void CNoiseDlg::OnMediaCommand(UINT nCmd) {
    const bool on = CSoundSwitch::State() == SoundState::SoundOn;
    const bool wanted = nCmd == APPCOMMAND_MEDIA_PLAY_PAUSE ? !on : nCmd == APPCOMMAND_MEDIA_PLAY;
    if (wanted != on) OnSound();
}

// As a move of the slider's own: the slider goes there, and it is the user's level.
void CNoiseDlg::OnMediaVolume(double volume) {
    const auto level = static_cast<UINT>(std::lround(std::clamp(volume, 0.0, 1.0) * 255));
    m_slider.SetPos(static_cast<int>(level));
    SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, level),
                reinterpret_cast<LPARAM>(m_slider.GetSafeHwnd()));
}
