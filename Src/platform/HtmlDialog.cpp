#include "HtmlDialog.h"

#include "ControlContainer.h"

#include <mshtmhst.h>

BEGIN_MESSAGE_MAP(CDHtmlDialog, CDialog)
END_MESSAGE_MAP()

CDHtmlDialog::CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID, CWnd* pParentWnd) noexcept
    : CDialog(nIDTemplate, pParentWnd), m_nHtmlResID(nHtmlResID),
      m_dwHostFlags(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO), m_bUseHtmlTitle(FALSE)
{
}

CDHtmlDialog::~CDHtmlDialog() = default;

BOOL CDHtmlDialog::OnInitDialog()
{
    AfxEnableControlContainer();
    CDialog::OnInitDialog();
    return TRUE;
}
