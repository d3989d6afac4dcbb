#pragma once

#include "framework/CWinApp.h"

// The application: runs the main window modally for the whole life of the program.
class CNoiseApp : public CWinApp {
public:
    CNoiseApp();
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
