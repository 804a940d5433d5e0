// Windows and dialogs.
#pragma once

#include <windows.h>

#include "CmdTarget.h"

class CWnd;

// Direction and window of one data exchange between a dialog and its members.
class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) noexcept
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
    {
    }

    BOOL m_bSaveAndValidate; // TRUE: read the window back into the members
    CWnd* m_pDlgWnd;
};

class CWnd : public CCmdTarget
{
public:
    CWnd() noexcept = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const noexcept { return m_hWnd; }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    virtual BOOL DestroyWindow();

    // Runs DoDataExchange in the given direction. FALSE when a platform
    // exception escaped it; the exception has then been reported to the user.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Keyboard and mouse messages of the modal loop pass here first; TRUE when
    // the message was used up.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    HWND m_hWnd = nullptr;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

    // Window messages that this class handles itself; TRUE when handled, with
    // the message's result in *pResult.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // F1 without Shift, Ctrl or Alt asks the main window for ID_HELP.
    BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    // Clears the handle (and the application's main window when that was this).
    virtual void PostNcDestroy();

    DECLARE_MESSAGE_MAP()
};

// Tells the user about a platform exception that a window procedure stopped.
class CException;
void AfxReportException(const CException& e);
// The same for any other exception, called from inside its handler: running
// out of memory (std::bad_alloc) is told as such, anything else as an
// internal error.
void AfxReportForeignException() noexcept;
