#include "Wnd.h"

#include "Exceptions.h"
#include "PlatformRes.h"
#include "WinApp.h"

#include <new>

namespace
{
// A window object that is gone must not stay the application's main window.
void ForgetMainWindow(const CWnd* pWnd) noexcept
{
    CWinApp* pApp = AfxGetApp();
    if (pApp != nullptr && pApp->m_pMainWnd == pWnd)
        pApp->m_pMainWnd = nullptr;
}
} // namespace

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd()
{
    if (m_hWnd != nullptr)
        ::DestroyWindow(m_hWnd);
    // Also for an object that never got its window (a dialog whose template
    // could not be loaded).
    ForgetMainWindow(this);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    try
    {
        CDataExchange dx(this, bSaveAndValidate);
        DoDataExchange(&dx);
        return TRUE;
    }
    catch (const CException& e)
    {
        AfxReportException(e);
        return FALSE;
    }
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message)
    {
    case WM_COMMAND:
        *pResult = 0;
        return OnCommand(wParam, lParam);
    case WM_HELP:
        *pResult = OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam));
        return TRUE;
    case WM_ENDSESSION:
        // The process ends here, with the application's exit code, before the
        // system ends it with one of its own.
        if (wParam != FALSE && this == AfxGetMainWnd())
            AfxEndSession();
        return FALSE;
    case WM_NCDESTROY:
        PostNcDestroy();
        return FALSE; // the system's own handling still runs
    default:
        return FALSE;
    }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    // Menus and accelerators send 0 and 1 with no control: both are commands.
    if (lParam == 0)
        nCode = 0;
    return OnCmdMsg(nID, nCode);
}

BOOL CWnd::OnHelpInfo(HELPINFO*)
{
    if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
        return FALSE;
    CWnd* pMainWnd = AfxGetMainWnd();
    if (pMainWnd == nullptr || pMainWnd->m_hWnd == nullptr)
        return FALSE;
    pMainWnd->SendMessage(WM_COMMAND, ID_HELP);
    return TRUE;
}

void CWnd::PostNcDestroy()
{
    m_hWnd = nullptr;
    ForgetMainWindow(this);
}

namespace
{
void ReportToUser(bool bOutOfMemory) noexcept
{
    const wchar_t* pszText = bOutOfMemory ? L"Недостаточно памяти для выполнения операции."
                                          : L"Внутренняя ошибка программы.";
    ::MessageBoxW(nullptr, pszText, nullptr, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}
} // namespace

void AfxReportException(const CException& e)
{
    ReportToUser(dynamic_cast<const CMemoryException*>(&e) != nullptr);
}

void AfxReportForeignException() noexcept
{
    bool bOutOfMemory = false;
    try
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        bOutOfMemory = true;
    }
    catch (...)
    {
    }
    ReportToUser(bOutOfMemory);
}
