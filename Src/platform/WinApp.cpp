#include "WinApp.h"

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
    CString strBase = ModuleFileName(m_hInstance);
    if (strBase.IsEmpty())
        return TRUE;
    TruncateAt(strBase, wcsrchr(strBase.GetString(), L'.')); // kestrel.exe -> kestrel
    CString strPath;

    const LANGID langUser = GetUserDefaultUILanguage();
    const LANGID langSystem = GetSystemDefaultUILanguage();
    LANGID candidates[4];
    const UINT nCandidates = AfxGetLangLibraryOrder(langUser, langSystem, candidates);
    for (UINT i = 0; i < nCandidates && m_hLangResourceDLL == nullptr; ++i)
        m_hLangResourceDLL = LoadLangLibrary(strBase, candidates[i], strPath);
    if (m_hLangResourceDLL != nullptr)
    {
        AfxSetResourceHandle(m_hLangResourceDLL);
        m_strLangLibraryPath = strPath;
    }
    return TRUE;
}

int CWinApp::ExitInstance()
{
    // The exit protocol, not a scope, undoes what InitInstance loaded: an
    // application whose ExitInstance skips the base's keeps it to the end.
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

BOOL CWinApp::SetCurrentHandles(HINSTANCE hInstance)
{
    g_hInstance = hInstance;
    g_hResource = hInstance;
    m_hInstance = hInstance;
    if (m_pszAppName == nullptr)
    {
        CString strModule = ModuleFileName(hInstance);
        if (strModule.IsEmpty())
            return FALSE;
        const wchar_t* pName = wcsrchr(strModule.GetString(), L'\\');
        CString strName(pName != nullptr ? pName + 1 : strModule.GetString());
        TruncateAt(strName, wcsrchr(strName.GetString(), L'.'));
        m_strAppName = strName;
        m_pszAppName = m_strAppName;
    }
    return TRUE;
}

UINT AfxGetLangLibraryOrder(LANGID langUser, LANGID langSystem, LANGID (&candidates)[4]) noexcept
{
    const LANGID order[] = {
        langUser,
        MAKELANGID(PRIMARYLANGID(langUser), SUBLANG_DEFAULT),
        langSystem,
        MAKELANGID(PRIMARYLANGID(langSystem), SUBLANG_DEFAULT),
    };
    UINT nCandidates = 0;
    for (LANGID langId : order)
    {
        bool bListed = false;
        for (UINT i = 0; i < nCandidates; ++i)
            bListed = bListed || candidates[i] == langId;
        if (!bListed)
            candidates[nCandidates++] = langId;
    }
    return nCandidates;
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
