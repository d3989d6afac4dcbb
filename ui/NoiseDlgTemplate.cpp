// Window template of the main window.
#include "framework/DialogTemplate.h"
#include "resources/resource.h"

namespace {

const DialogItemTemplate items[] = {
    {"Static", nullptr, IDI_PATTERN, IDC_PATTERN, 86, 47, 21, 20, SS_ICON},
    {"Button", "SOUND - On / Off", 0, IDC_SOUND, 7, 8, 126, 22,
     BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP},
    {"msctls_trackbar32", "Slider1", 0, IDC_VOLUME, 7, 45, 126, 22,
     TBS_HORZ | TBS_AUTOTICKS | TBS_TOP | WS_VISIBLE | WS_TABSTOP},
    {"Static", "Volume", 0, -1, 44, 34, 50, 13, SS_CENTER | SS_CENTERIMAGE | WS_VISIBLE | WS_GROUP},
};

const DialogTemplate noiseDialog = {
    IDD_VESKNOISE_DIALOG,
    DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
    WS_EX_APPWINDOW,
    0,
    0,
    140,
    74,
    "Vesk Noise",
    8,
    "MS Sans Serif",
    items,
};

const DialogTemplateEntry entry(noiseDialog);

}  // namespace
