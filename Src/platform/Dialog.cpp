#include "Dialog.h"

#include "Exceptions.h"
#include "WinApp.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, CDialog::OnOK)
ON_COMMAND(IDCANCEL, CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) noexcept
    : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

INT_PTR CDialog::DoModal()
{
    HINSTANCE hResource = AfxGetResourceHandle();
    HRSRC hTemplate = FindResourceW(hResource, MAKEINTRESOURCEW(m_nIDHelp), RT_DIALOG);
    HGLOBAL hData = hTemplate != nullptr ? LoadResource(hResource, hTemplate) : nullptr;
    auto pTemplate = hData != nullptr ? static_cast<const BYTE*>(LockResource(hData)) : nullptr;
    if (pTemplate == nullptr)
        return -1;

    // A template too short for its header, up to the position's y, can't be
    // loaded: 14 bytes of DLGTEMPLATE, 22 of DLGTEMPLATEEX.
    const DWORD cbTemplate = SizeofResource(hResource, hTemplate);
    if (cbTemplate < 14)
        return -1;
    // The extended template is marked by 0xFFFF in its second word.
    const bool bExtended = reinterpret_cast<const WORD*>(pTemplate)[1] == 0xFFFF;
    if (bExtended && cbTemplate < 22)
        return -1;
    const BYTE* pPos = pTemplate + (bExtended ? 18 : 10);
    m_ptTemplate.x = reinterpret_cast<const short*>(pPos)[0];
    m_ptTemplate.y = reinterpret_cast<const short*>(pPos)[1];

    // The owner is the parent, else the main window unless that is this dialog.
    HWND hOwner = nullptr;
    if (m_pParentWnd != nullptr)
        hOwner = m_pParentWnd->m_hWnd;
    else if (CWnd* pMainWnd = AfxGetMainWnd(); pMainWnd != nullptr && pMainWnd != this)
        hOwner = pMainWnd->m_hWnd;

    m_nModalResult = -1;
    m_bModalRunning = true;
    HWND hWnd = CreateDialogIndirectParamW(AfxGetInstanceHandle(),
                                           reinterpret_cast<LPCDLGTEMPLATEW>(pTemplate), hOwner,
                                           DialogProc, reinterpret_cast<LPARAM>(this));
    if (hWnd == nullptr || m_hWnd == nullptr)
    {
        m_bModalRunning = false;
        return -1;
    }

    const bool bDisableOwner = hOwner != nullptr && IsWindowEnabled(hOwner);
    if (bDisableOwner)
        EnableWindow(hOwner, FALSE);
    // As the system's own modal dialogs do: shown once initialised, whether or
    // not the template says WS_VISIBLE.
    if (m_bModalRunning && m_hWnd != nullptr && !IsWindowVisible(m_hWnd))
        ShowWindow(m_hWnd, SW_SHOWNORMAL);

    // Not the system's modal loop: keys reach the browser control only through PreTranslateMessage.
    while (m_bModalRunning && m_hWnd != nullptr)
    {
        MSG msg;
        BOOL bRet = GetMessageW(&msg, nullptr, 0, 0);
        if (bRet == 0)
        {
            PostQuitMessage(static_cast<int>(msg.wParam)); // for the loop outside ours
            break;
        }
        if (bRet == -1)
            break;
        if (!PreTranslateMessage(&msg) && !IsDialogMessageW(m_hWnd, &msg))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    m_bModalRunning = false;

    if (bDisableOwner)
        EnableWindow(hOwner, TRUE);
    if (m_hWnd != nullptr)
    {
        SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        DestroyWindow();
    }
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    if (m_bModalRunning)
    {
        m_bModalRunning = false;
        if (m_hWnd != nullptr)
            PostMessageW(m_hWnd, WM_NULL, 0, 0); // wake the loop
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode)
{
    // This dialog's maps, then its owner's, then the application's.
    if (CWnd::OnCmdMsg(nID, nCode))
        return TRUE;
    if (m_pParentWnd != nullptr && m_pParentWnd->OnCmdMsg(nID, nCode))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp != nullptr && pApp->OnCmdMsg(nID, nCode);
}

BOOL CDialog::HandleInitDialog()
{
    RECT rcBefore;
    GetWindowRect(m_hWnd, &rcBefore);
    BOOL bResult = OnInitDialog();
    if (m_hWnd == nullptr)
        return bResult; // OnInitDialog destroyed the window

    // A dialog that asks for no particular place is centred, unless
    // OnInitDialog already placed or showed it.
    RECT rcAfter;
    GetWindowRect(m_hWnd, &rcAfter);
    const DWORD dwStyle = static_cast<DWORD>(GetWindowLongW(m_hWnd, GWL_STYLE));
    if (m_ptTemplate.x == 0 && m_ptTemplate.y == 0 &&
        (dwStyle & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) == 0 && !IsWindowVisible(m_hWnd) &&
        EqualRect(&rcBefore, &rcAfter))
        CenterInWorkArea();
    return bResult;
}

void CDialog::CenterInWorkArea()
{
    RECT rcWindow;
    GetWindowRect(m_hWnd, &rcWindow);
    RECT rcArea;
    HWND hOwner = GetWindow(m_hWnd, GW_OWNER);
    if (hOwner != nullptr)
        GetWindowRect(hOwner, &rcArea);
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcArea, 0); // the primary monitor's
    const int cx = rcWindow.right - rcWindow.left;
    const int cy = rcWindow.bottom - rcWindow.top;
    int x = rcArea.left + (rcArea.right - rcArea.left - cx) / 2;
    int y = rcArea.top + (rcArea.bottom - rcArea.top - cy) / 2;
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* pDlg;
    if (message == WM_INITDIALOG)
    {
        pDlg = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        pDlg->m_hWnd = hWnd;
    }
    else
    {
        pDlg = reinterpret_cast<CDialog*>(GetWindowLongPtrW(hWnd, DWLP_USER));
        if (pDlg == nullptr)
            return FALSE;
    }

    // No C++ exception may unwind through the system's dialog manager.
    try
    {
        if (message == WM_INITDIALOG)
            return pDlg->HandleInitDialog();
        LRESULT lResult = 0;
        if (pDlg->OnWndMsg(message, wParam, lParam, &lResult))
        {
            SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, lResult);
            return TRUE;
        }
    }
    catch (const CException& e)
    {
        AfxReportException(e);
    }
    catch (...)
    {
        AfxReportForeignException();
    }
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(hWnd, DWLP_USER, 0);
    return FALSE;
}
