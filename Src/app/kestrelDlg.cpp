#include "kestrelDlg.h"

#include "platform/WinApp.h"
#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CkestrelDlg, CDHtmlDialog)
END_MESSAGE_MAP()

CkestrelDlg::CkestrelDlg()
    : CDHtmlDialog(IDD_KESTREL_DIALOG, IDR_HTML_KESTREL_DIALOG, nullptr),
      m_hIcon(LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME)))
{
}

CkestrelDlg::~CkestrelDlg() = default;

void CkestrelDlg::SetLink(CString strLink)
{
    m_strLink = strLink;
}

void CkestrelDlg::SetVersion(CString strVersion)
{
    m_strVersion = strVersion;
}

BOOL CkestrelDlg::OnInitDialog()
{
    CDHtmlDialog::OnInitDialog();
    // The one 48x48 image serves as the big and the small icon.
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    return TRUE;
}
