#include "ui/CNoiseApp.h"

#include "ui/CNoiseDlg.h"
#include "volume/CAudioOutput.h"

BEGIN_MESSAGE_MAP(CNoiseApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CNoiseApp::CNoiseApp() : CWinApp("Vesk Noise", "vesk-noise") {}

CNoiseApp theApp;

BOOL CNoiseApp::InitInstance() {
    Enable3dControlsStatic();

    CNoiseDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // Closing waits on the server for the last volume: now, while the toolkit and the
    // windows still exist, not in a static destructor at exit.
    CAudioOutput::CloseDefault();

    // Ends the program rather than running a message loop of the framework's own.
    return FALSE;
}
