// The application object.
//
// The one application object registers itself when it is constructed (as a
// static object, before the entry routine runs); the entry protocol of
// AppEntry.h then drives it.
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

    // The end of the help route (ID_HELP). Virtual: a map entry that names
    // CWinApp::OnHelp reaches an application's own.
    virtual void OnHelp();

    HINSTANCE m_hInstance = nullptr;
    LPCWSTR m_pszAppName = nullptr;     // the program's file name without extension
    LPCWSTR m_pszRegistryKey = nullptr; // null until SetRegistryKey
    LPCWSTR m_pszProfileName = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    friend BOOL AfxWinInit(HINSTANCE, HINSTANCE, LPWSTR, int);
    friend CString AfxGetResourceFileName();

    // Makes hInstance the program's module and its resource module, and takes
    // the application's name from the module's file unless one was given; FALSE
    // when that name can't be read.
    BOOL SetCurrentHandles(HINSTANCE hInstance);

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
// The UI languages whose libraries CWinApp::InitInstance looks for, best first:
// the user's, its primary language, then the same for the system's; none twice.
// Returns how many of the four places it filled.
UINT AfxGetLangLibraryOrder(LANGID langUser, LANGID langSystem, LANGID (&candidates)[4]) noexcept;

// The session is ending (WM_ENDSESSION reached the main window): ends the
// process now with the exit code that ExitInstance gives, as a normal end
// would. Once WM_ENDSESSION returns, the system may end the process at any
// moment with a code of its own choosing.
[[noreturn]] void AfxEndSession();
