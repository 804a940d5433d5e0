#include "kestrelDlg.h"

#include "platform/WinApp.h"
#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CkestrelDlg, CDHtmlDialog)
END_MESSAGE_MAP()

// Matched by the id of the clicked element itself, case and all. Page 104 has
// no "ButtonCancel"; a translated page may.
BEGIN_DHTML_EVENT_MAP(CkestrelDlg)
DHTML_EVENT_ONCLICK(L"ButtonOK", OnButtonOK)
DHTML_EVENT_ONCLICK(L"ButtonCancel", OnButtonCancel)
END_DHTML_EVENT_MAP()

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

void CkestrelDlg::DoDataExchange(CDataExchange* pDX)
{
    CDHtmlDialog::DoDataExchange(pDX);
    DDX_DHtml_ElementText(pDX, L"dotnetLink", DISPID_IHTMLANCHORELEMENT_HREF, m_strLink);
    DDX_DHtml_ElementText(pDX, L"version", DISPID_IHTMLELEMENT_INNERTEXT, m_strVersion);
}

HRESULT CkestrelDlg::OnButtonOK(IHTMLElement*)
{
    // Reads the page back, then ends the dialog with IDOK.
    OnOK();
    return S_OK;
}

HRESULT CkestrelDlg::OnButtonCancel(IHTMLElement*)
{
    OnCancel();
    return S_OK;
}
