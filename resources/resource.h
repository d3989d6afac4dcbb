// Numbers by which the program names its resources, controls, commands and timer.
// Shared by the C++ sources on every platform and by the Windows resource script,
// so keep it to plain #defines.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_VESKNOISE_DIALOG 102
#define IDR_MAINFRAME 128
#define IDR_NOISE 129
#define IDI_PATTERN 131

#define IDC_SOUND 1000
#define IDC_PATTERN 1001
#define IDC_VOLUME 1002

#define IDM_ABOUTBOX 0x0010
// The sleep timer's durations: system commands, so multiples of 16.
#define IDM_SLEEP_OFF 0x0020
#define IDM_SLEEP_15 0x0030
#define IDM_SLEEP_30 0x0040
#define IDM_SLEEP_60 0x0050
#define IDM_SLEEP_120 0x0060

#define ID_GLIDE_TIMER 1
