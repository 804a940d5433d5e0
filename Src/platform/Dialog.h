#pragma once

#include "Wnd.h"

class CDialog : public CWnd
{
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr) noexcept;

    // Creates the dialog from its template in the resource module, runs it until
    // EndDialog, destroys the window and returns the end code; -1 when the
    // template can't be loaded or the window can't be made.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    BOOL OnCmdMsg(UINT nID, int nCode) override;

    UINT m_nIDHelp; // the template's id
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL HandleInitDialog();
    void CenterInWorkArea();

    POINT m_ptTemplate = {0, 0}; // the template's position, in dialog units
    bool m_bModalRunning = false;
    int m_nModalResult = -1;
};
