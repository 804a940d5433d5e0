// The application object and its start-up and exit protocol.
//
// The one application object registers itself when it is constructed (as a
// static object, before the entry routine runs). AfxWinMain then calls its
// InitInstance; when that returns FALSE no message loop runs, ExitInstance is
// called at once, and what it returns becomes the process's exit code.
#pragma once

#include <windows.h>

#include "CmdTarget.h"
#include "String.h"

class CWnd;

class CWinThread : public CCmdTarget
{
public:
    CWinThread() noexcept = default;

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    CWnd* m_pMainWnd = nullptr;
};

class CWinApp : public CWinThread
{
public:
    explicit CWinApp(LPCWSTR pszAppName = nullptr) noexcept;
    ~CWinApp() override;

    // Makes a language library beside the program the source of resources, when
    // there is one for the user's UI language (see the README).
    BOOL InitInstance() override;
    int ExitInstance() override;

    // Records the key under which per-user settings would be kept
    // (HKCU\Software\<key>\<profile name>); nothing is opened or written.
    void SetRegistryKey(LPCWSTR pszRegistryKey);

    void OnHelp();

    HINSTANCE m_hInstance = nullptr;
    LPCWSTR m_pszAppName = nullptr;     // the program's file name without extension
    LPCWSTR m_pszRegistryKey = nullptr; // null until SetRegistryKey
    LPCWSTR m_pszProfileName = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    friend BOOL AfxWinInit(HINSTANCE, HINSTANCE, LPWSTR, int);
    friend CString AfxGetResourceFileName();

    CString m_strAppName;
    CString m_strRegistryKey;
    CString m_strLangLibraryPath;
    HINSTANCE m_hLangResourceDLL = nullptr;
};

class CWinAppEx : public CWinApp
{
public:
    // bResourceSmartUpdate: whether a restored window layout follows changed
    // resources. This layer restores no layouts.
    explicit CWinAppEx(BOOL bResourceSmartUpdate = FALSE) noexcept
        : m_bResourceSmartUpdate(bResourceSmartUpdate)
    {
    }

    BOOL m_bResourceSmartUpdate;
};

CWinApp* AfxGetApp() noexcept;
CWnd* AfxGetMainWnd() noexcept;
HINSTANCE AfxGetInstanceHandle() noexcept;
// The module that dialog templates, icons and pages come from: the program, or
// the language library that the start-up chose.
HINSTANCE AfxGetResourceHandle() noexcept;
void AfxSetResourceHandle(HINSTANCE hInstResource) noexcept;
// The file that the resource module was loaded from (empty when unknown). A
// language library is loaded as data only, and the system can't name those.
CString AfxGetResourceFileName();

// The session is ending (WM_ENDSESSION reached the main window): ends the
// process now with the exit code that ExitInstance gives, as a normal end
// would. Once WM_ENDSESSION returns, the system may end the process at any
// moment with a code of its own choosing.
[[noreturn]] void AfxEndSession();

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
