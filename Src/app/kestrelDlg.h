// The notice shown when the required .NET Framework is missing: an HTML page
// from the resources, with the version and the download link filled in.
#pragma once

#include "platform/HtmlDialog.h"
#include "platform/String.h"

class CkestrelDlg : public CDHtmlDialog
{
public:
    CkestrelDlg();
    ~CkestrelDlg() override;

    void SetLink(CString strLink);
    void SetVersion(CString strVersion);

    BOOL OnInitDialog() override;

protected:
    // Both bindings of the page, in this order: the link's href, then the
    // version's text.
    void DoDataExchange(CDataExchange* pDX) override;

    // The page's buttons; the clicked element is not needed.
    HRESULT OnButtonOK(IHTMLElement* pElement);
    HRESULT OnButtonCancel(IHTMLElement* pElement);

    HICON m_hIcon; // shared icon from the resource module: never destroyed
    CString m_strLink;
    CString m_strVersion;

    DECLARE_MESSAGE_MAP()
    DECLARE_DHTML_EVENT_MAP()
};
