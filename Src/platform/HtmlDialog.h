// A dialog whose client area is a web browser control showing an HTML page
// from the resources. The page's events reach the dialog's HTML event map;
// DDX_DHtml_ElementText binds members to properties of the page's elements.
#pragma once

#include "BrowserHost.h"
#include "ComSupport.h"
#include "Dialog.h"
#include "HtmlEventSink.h"
#include "String.h"

#include <exdisp.h>
#include <mshtml.h>

// The owner of its browser site privately: what the site asks of it is no part
// of the dialog's own interface.
class CDHtmlDialog : public CDialog, public CDHtmlEventSink, private CBrowserHostOwner
{
public:
    CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID = 0, CWnd* pParentWnd = nullptr) noexcept;
    ~CDHtmlDialog() override;

    // Creates the browser control over the client area and starts loading the
    // page; when the control can't be made, or isn't a web browser, destroys
    // the window instead.
    BOOL OnInitDialog() override;
    // Keys go to the control first, so that Tab, the arrows and the page's
    // own accelerators work inside it.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    HRESULT GetDHtmlDocument(IHTMLDocument2** pphtmlDoc) override;

    // Binds value to the property dispid of the page element with the id szId:
    // filling the page sets the property, reading it back replaces value with
    // the property as text. Nothing happens while there is no page document,
    // or when the page has no such element.
    void DDX_DHtml_ElementText(CDataExchange* pDX, LPCWSTR szId, DISPID dispid, CString& value);

protected:
    // The browser control to host: CLSID_WebBrowser, in process.
    virtual HRESULT CreateBrowserControl(IOleObject** ppObject);
    // Navigation of the top-level browser has completed: holds its document
    // and connects the event sink to it. Navigation of a frame is ignored.
    virtual void OnNavigateComplete(IDispatch* pDisp, LPCWSTR szUrl);
    // A document has completed: when it is the top-level one, fills the page
    // from the members (UpdateData(FALSE)), each time it completes.
    virtual void OnDocumentComplete(IDispatch* pDisp, LPCWSTR szUrl);
    // Holds pDoc as the page document (null: none) and connects the event sink
    // to its HTMLDocumentEvents, after disconnecting the one held before.
    void ConnectDocument(IHTMLDocument2* pDoc);
    // The sink that the control's DWebBrowserEvents2 call (no reference added);
    // null while there is no control.
    IDispatch* GetBrowserEventSink() const noexcept;
    // Starts loading the RT_HTML resource nRes of the resource module.
    BOOL LoadFromResource(UINT nRes);
    void Navigate(LPCWSTR pszUrl);

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    UINT m_nHtmlResID;    // the page, an RT_HTML resource of the resource module
    DWORD m_dwHostFlags;  // DOCHOSTUIFLAG_*: how the browser control draws the page
    BOOL m_bUseHtmlTitle; // FALSE: the caption stays the template's

    ComPtr<IWebBrowser2> m_pBrowserApp; // the control, while it exists
    ComPtr<IHTMLDocument2> m_spHtmlDoc; // the page, once its navigation completed

    DECLARE_MESSAGE_MAP()
    DECLARE_DHTML_EVENT_MAP()

private:
    // CBrowserHostOwner
    HWND GetHostWindow() const noexcept override { return m_hWnd; }
    DWORD GetHostFlags() const noexcept override { return m_dwHostFlags; }
    // Passes an event of the control on; no exception leaves it.
    void OnBrowserEvent(DISPID dispIdMember, DISPPARAMS* pDispParams) noexcept override;

    bool CreateBrowser();
    // Unadvises the sinks, deactivates and closes the control, takes its site
    // away and releases everything, in that order. Safe to call again.
    void DestroyBrowser() noexcept;
    void ResizeBrowser();
    bool IsTopLevelBrowser(IDispatch* pDisp) const noexcept;
    HRESULT GetElement(LPCWSTR szId, ComPtr<IHTMLElement>& spElement);

    ComPtr<CBrowserHost> m_spHost;
    ComPtr<IOleObject> m_spOleObject;
    ComPtr<IOleInPlaceActiveObject> m_spActiveObject;
    ComPtr<IConnectionPoint> m_spBrowserEvents; // DWebBrowserEvents2 of the control
    DWORD m_dwBrowserEventsCookie = 0;
    ComPtr<IConnectionPoint> m_spDocumentEvents; // HTMLDocumentEvents of the page
    DWORD m_dwDocumentEventsCookie = 0;
};
