// Window template of the main window.
#include "framework/DialogTemplate.h"
#include "resources/resource.h"

namespace {

const DialogItemTemplate items[] = {
    {.windowClass = "Static",
     .imageId = IDI_PATTERN,
     .id = IDC_PATTERN,
     .x = 86,
     .y = 47,
     .cx = 21,
     .cy = 20,
     .style = SS_ICON},
    {.windowClass = "Button",
     .text = "SOUND - On / Off",
     .id = IDC_SOUND,
     .x = 7,
     .y = 8,
     .cx = 126,
     .cy = 22,
     .style = BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP},
    {.windowClass = "msctls_trackbar32",
     .text = "Slider1",
     .id = IDC_VOLUME,
     .x = 7,
     .y = 45,
     .cx = 126,
     .cy = 22,
     .style = TBS_HORZ | TBS_AUTOTICKS | TBS_TOP | WS_VISIBLE | WS_TABSTOP},
    {.windowClass = "Static",
     .text = "Volume",
     .x = 44,
     .y = 34,
     .cx = 50,
     .cy = 13,
     .style = SS_CENTER | SS_CENTERIMAGE | WS_VISIBLE | WS_GROUP},
};

const DialogTemplate noiseDialog = {
    .id = IDD_VESKNOISE_DIALOG,
    .style = DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
    .exStyle = WS_EX_APPWINDOW,
    .cx = 140,
    .cy = 74,
    .caption = "Vesk Noise",
    .pointSize = 8,
    .typeface = "MS Sans Serif",
    .items = items,
};

const DialogTemplateEntry entry(noiseDialog);

}  // namespace
