#include "WinApp.h"

#include "ControlContainer.h"
#include "Wnd.h"

namespace
{
CWinApp* g_pApp = nullptr;
HINSTANCE g_hInstance = nullptr;
HINSTANCE g_hResource = nullptr;

CString ModuleFileName(HMODULE hModule)
{
    CString strPath;
    for (DWORD cchBuffer = MAX_PATH; cchBuffer <= 32768; cchBuffer *= 2)
    {
        wchar_t* pBuffer = strPath.GetBuffer(static_cast<int>(cchBuffer));
        const DWORD cch = GetModuleFileNameW(hModule, pBuffer, cchBuffer);
        if (cch < cchBuffer)
        {
            strPath.ReleaseBuffer(static_cast<int>(cch)); // 0 on failure: empty
            return strPath;
        }
        strPath.ReleaseBuffer(0);
    }
    return CString();
}

// Cuts the string off at pAt, a position in its own text; null or a position
// before the last backslash (a dot in a folder's name) leaves it whole.
void TruncateAt(CString& str, const wchar_t* pAt)
{
    if (pAt == nullptr || wcschr(pAt, L'\\') != nullptr)
        return;
    const int nLength = static_cast<int>(pAt - str.GetString());
    str.GetBuffer(nLength);
    str.ReleaseBuffer(nLength);
}

// The language library for one UI language: <program><LLL>.dll beside the
// program, LLL being the language's three-letter abbreviation (RUS, ENU, DEU...).
HINSTANCE LoadLangLibrary(const CString& strBase, LANGID langId, CString& strPath)
{
    wchar_t szAbbrev[8];
    if (GetLocaleInfoW(MAKELCID(langId, SORT_DEFAULT), LOCALE_SABBREVLANGNAME, szAbbrev,
                       ARRAYSIZE(szAbbrev)) == 0)
        return nullptr;
    strPath.Format(L"%s%s.dll", strBase.GetString(), szAbbrev);
    // Resources only: none of its code runs.
    return LoadLibraryExW(strPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
}
} // namespace

BOOL CWinThread::InitInstance()
{
    return FALSE;
}

int CWinThread::Run()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return ExitInstance();
}

int CWinThread::ExitInstance()
{
    return 0;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCWSTR pszAppName) noexcept : m_pszAppName(pszAppName)
{
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    // Tried in this order: the user's UI language, then its primary language,
    // then the same for the system's UI language.
    CString strBase = ModuleFileName(m_hInstance);
    if (strBase.IsEmpty())
        return TRUE;
    TruncateAt(strBase, wcsrchr(strBase.GetString(), L'.')); // kestrel.exe -> kestrel
    CString strPath;

    const LANGID candidates[] = {
        GetUserDefaultUILanguage(),
        MAKELANGID(PRIMARYLANGID(GetUserDefaultUILanguage()), SUBLANG_DEFAULT),
        GetSystemDefaultUILanguage(),
        MAKELANGID(PRIMARYLANGID(GetSystemDefaultUILanguage()), SUBLANG_DEFAULT),
    };
    for (size_t i = 0; i < ARRAYSIZE(candidates) && m_hLangResourceDLL == nullptr; ++i)
    {
        bool bTried = false;
        for (size_t j = 0; j < i; ++j)
            bTried = bTried || candidates[j] == candidates[i];
        if (!bTried)
            m_hLangResourceDLL = LoadLangLibrary(strBase, candidates[i], strPath);
    }
    if (m_hLangResourceDLL != nullptr)
    {
        AfxSetResourceHandle(m_hLangResourceDLL);
        m_strLangLibraryPath = strPath;
    }
    return TRUE;
}

int CWinApp::ExitInstance()
{
    if (m_hLangResourceDLL != nullptr)
    {
        AfxSetResourceHandle(m_hInstance);
        FreeLibrary(m_hLangResourceDLL);
        m_hLangResourceDLL = nullptr;
    }
    return 0;
}

void CWinApp::SetRegistryKey(LPCWSTR pszRegistryKey)
{
    m_strRegistryKey = pszRegistryKey;
    m_pszRegistryKey = m_strRegistryKey;
    m_pszProfileName = m_pszAppName;
}

void CWinApp::OnHelp()
{
    // The program ships no help file: a help request shows nothing.
}

CWinApp* AfxGetApp() noexcept
{
    return g_pApp;
}

CWnd* AfxGetMainWnd() noexcept
{
    return g_pApp != nullptr ? g_pApp->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle() noexcept
{
    return g_hInstance;
}

HINSTANCE AfxGetResourceHandle() noexcept
{
    return g_hResource;
}

void AfxSetResourceHandle(HINSTANCE hInstResource) noexcept
{
    g_hResource = hInstResource;
}

CString AfxGetResourceFileName()
{
    if (g_pApp != nullptr && g_pApp->m_hLangResourceDLL != nullptr &&
        g_hResource == g_pApp->m_hLangResourceDLL)
        return g_pApp->m_strLangLibraryPath;
    return ModuleFileName(g_hResource);
}

void AfxEndSession()
{
    CWinApp* pApp = AfxGetApp();
    ExitProcess(static_cast<UINT>(pApp != nullptr ? pApp->ExitInstance() : 0));
}

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPWSTR, int)
{
    if (g_pApp == nullptr || hInstance == nullptr)
        return FALSE;
    g_hInstance = hInstance;
    g_hResource = hInstance;
    g_pApp->m_hInstance = hInstance;
    if (g_pApp->m_pszAppName == nullptr)
    {
        CString strModule = ModuleFileName(hInstance);
        if (strModule.IsEmpty())
            return FALSE;
        const wchar_t* pName = wcsrchr(strModule.GetString(), L'\\');
        CString strName(pName != nullptr ? pName + 1 : strModule.GetString());
        TruncateAt(strName, wcsrchr(strName.GetString(), L'.'));
        g_pApp->m_strAppName = strName;
        g_pApp->m_pszAppName = g_pApp->m_strAppName;
    }
    return TRUE;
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
