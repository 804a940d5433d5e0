#include "AppEntry.h"

#include "ControlContainer.h"
#include "WinApp.h"
#include "Wnd.h"

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPWSTR, int)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr || hInstance == nullptr)
        return FALSE;
    return pApp->SetCurrentHandles(hInstance);
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    if (!AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow))
        return -1;

    int nReturnCode;
    if (!pApp->InitInstance())
    {
        if (pApp->m_pMainWnd != nullptr)
            pApp->m_pMainWnd->DestroyWindow();
        nReturnCode = pApp->ExitInstance();
    }
    else
    {
        nReturnCode = pApp->Run();
    }
    AfxOleTermForControls();
    return nReturnCode;
}
