// Window template of the About box.
#include "framework/DialogTemplate.h"
#include "resources/resource.h"

#ifndef VESK_SAMPLE_SOURCE_URL
#error "VESK_SAMPLE_SOURCE_URL is set by the build"
#endif

namespace {

const DialogItemTemplate items[] = {
    {"Static", nullptr, IDR_MAINFRAME, -1, 11, 17, 20, 20, SS_ICON | WS_VISIBLE},
    {"Static", "Vesk Noise", 0, -1, 44, 10, 146, 8, SS_CENTER | WS_VISIBLE},
    {"Button", "OK", 0, IDOK, 194, 7, 34, 14,
     BS_DEFPUSHBUTTON | WS_VISIBLE | WS_GROUP | WS_TABSTOP},
    {"Static",
     "Vesk Noise is \"1/f noise,\" with a frequency distribution of 1/f, or a 3 dB per octave "
     "roll-off. It is generally considered the kind of noise most prevalent in nature.",
     0, -1, 44, 36, 146, 41, SS_CENTER | WS_VISIBLE},
    {"Static",
     "This sample covers the frequency range of\n20 to 20,000 Hertz.\n\nRaw data "
     "from " VESK_SAMPLE_SOURCE_URL,
     0, -1, 44, 77, 146, 50, SS_CENTER | WS_VISIBLE},
};

const DialogTemplate aboutBox = {
    IDD_ABOUTBOX,
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    0,
    235,
    127,
    "About Vesk",
    8,
    "MS Sans Serif",
    items,
};

const DialogTemplateEntry entry(aboutBox);

}  // namespace
