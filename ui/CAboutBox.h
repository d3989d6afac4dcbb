#pragma once

#include "framework/CDialog.h"

// Names the program and its version and explains the noise. OK, Esc and the close box
// end it through the framework's defaults.
class CAboutBox : public CDialog {
public:
    CAboutBox();
};
