// Window template of the About box.
#include "framework/DialogTemplate.h"
#include "resources/resource.h"

#ifndef VESK_SAMPLE_SOURCE_URL
#error "VESK_SAMPLE_SOURCE_URL is set by the build"
#endif

namespace {

const DialogItemTemplate items[] = {
    {.windowClass = "Static",
     .imageId = IDR_MAINFRAME,
     .x = 11,
     .y = 17,
     .cx = 20,
     .cy = 20,
     .style = SS_ICON | WS_VISIBLE},
    {.windowClass = "Static",
     .text = "Vesk Noise",
     .x = 44,
     .y = 10,
     .cx = 146,
     .cy = 8,
     .style = SS_CENTER | WS_VISIBLE},
    {.windowClass = "Button",
     .text = "OK",
     .id = IDOK,
     .x = 194,
     .y = 7,
     .cx = 34,
     .cy = 14,
     .style = BS_DEFPUSHBUTTON | WS_VISIBLE | WS_GROUP | WS_TABSTOP},
    {.windowClass = "Static",
     .text =
         "Vesk Noise is \"1/f noise,\" with a frequency distribution of 1/f, or a 3 dB per octave "
         "roll-off. It is generally considered the kind of noise most prevalent in nature.",
     .x = 44,
     .y = 36,
     .cx = 146,
     .cy = 41,
     .style = SS_CENTER | WS_VISIBLE},
    {.windowClass = "Static",
     .text = "This sample covers the frequency range of\n20 to 20,000 Hertz.\n\nRaw data "
             "from " VESK_SAMPLE_SOURCE_URL,
     .x = 44,
     .y = 77,
     .cx = 146,
     .cy = 50,
     .style = SS_CENTER | WS_VISIBLE},
};

const DialogTemplate aboutBox = {
    .id = IDD_ABOUTBOX,
    .style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    .cx = 235,
    .cy = 127,
    .caption = "About Vesk",
    .pointSize = 8,
    .typeface = "MS Sans Serif",
    .items = items,
};

const DialogTemplateEntry entry(aboutBox);

}  // namespace
