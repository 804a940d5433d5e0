#include "kestrelApp.h"

#include "detection/DotKestrel.h"
#include "kestrelDlg.h"
#include "platform/ControlContainer.h"
#include "platform/PlatformRes.h"

#include <commctrl.h>

BEGIN_MESSAGE_MAP(CkestrelApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CkestrelApp theApp;

CkestrelApp::CkestrelApp() : CWinAppEx(TRUE), m_nExitCode(0) {}

BOOL CkestrelApp::InitInstance()
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);

    CWinApp::InitInstance();
    AfxEnableControlContainer();
    // Only recorded: nothing is ever stored under it.
    SetRegistryKey(L"kestrel");

    CString strLink;
    CString strVersion;
    if (!IsRequiredDotNetInstalled(&strLink, &strVersion))
    {
        // Set first: the answer is 1 however the notice ends, or if it can't be shown.
        m_nExitCode = 1;
        CkestrelDlg dlg;
        dlg.SetVersion(strVersion);
        dlg.SetLink(strLink);
        m_pMainWnd = &dlg;
        dlg.DoModal();
    }
    // No main message loop: the notice's own modal loop was all there was.
    return FALSE;
}

int CkestrelApp::ExitInstance()
{
    // Not the base's: there are no settings to save, and the exit code is ours.
    return m_nExitCode;
}
