// A dialog whose client area is a web browser control showing an HTML page
// from the resources.
#pragma once

#include "Dialog.h"

class CDHtmlDialog : public CDialog
{
public:
    CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID = 0, CWnd* pParentWnd = nullptr) noexcept;
    ~CDHtmlDialog() override;

    BOOL OnInitDialog() override;

protected:
    UINT m_nHtmlResID;    // the page, an RT_HTML resource of the resource module
    DWORD m_dwHostFlags;  // DOCHOSTUIFLAG_*: how the browser control draws the page
    BOOL m_bUseHtmlTitle; // FALSE: the caption stays the template's

    DECLARE_MESSAGE_MAP()
};
