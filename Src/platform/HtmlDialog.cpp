#include "HtmlDialog.h"

#include "ControlContainer.h"
#include "WinApp.h"

#include <exdispid.h>
#include <mshtmhst.h>

#include <cwchar>
#include <new>

namespace
{
// Connects pSink to pSource's connection point for riidEvents. On success
// spPoint and dwCookie hold the connection for Unadvise; else both are empty.
void Advise(IUnknown* pSource, REFIID riidEvents, IUnknown* pSink,
            ComPtr<IConnectionPoint>& spPoint, DWORD& dwCookie) noexcept
{
    spPoint.Reset();
    dwCookie = 0;
    ComPtr<IConnectionPointContainer> spContainer;
    ComPtr<IConnectionPoint> spFound;
    DWORD dwFound = 0;
    if (pSource == nullptr ||
        FAILED(pSource->QueryInterface(IID_PPV_ARGS(spContainer.Receive()))) || !spContainer ||
        FAILED(spContainer->FindConnectionPoint(riidEvents, spFound.Receive())) || !spFound ||
        FAILED(spFound->Advise(pSink, &dwFound)))
        return;
    spPoint = spFound;
    dwCookie = dwFound;
}

// The module's path as the res: protocol takes it, percent-encoded: the
// protocol decodes %xx in it, and '#' would end the path. Other characters,
// the backslashes too, go in as they are.
CString ResProtocolPath(const CString& strPath)
{
    const wchar_t* psz = strPath.GetString();
    const int nLength = strPath.GetLength();
    int nEscapes = 0;
    for (int i = 0; i < nLength; ++i)
        nEscapes += psz[i] == L'%' || psz[i] == L'#';
    if (nEscapes == 0)
        return strPath;
    CString strEscaped;
    wchar_t* pOut = strEscaped.GetBuffer(nLength + 2 * nEscapes);
    for (int i = 0; i < nLength; ++i)
    {
        const wchar_t ch = psz[i];
        if (ch == L'%' || ch == L'#')
        {
            *pOut++ = L'%';
            *pOut++ = L"0123456789ABCDEF"[ch >> 4];
            *pOut++ = L"0123456789ABCDEF"[ch & 0xF];
        }
        else
        {
            *pOut++ = ch;
        }
    }
    strEscaped.ReleaseBuffer(nLength + 2 * nEscapes);
    return strEscaped;
}

void Unadvise(ComPtr<IConnectionPoint>& spPoint, DWORD& dwCookie) noexcept
{
    if (spPoint)
    {
        // Not looked at: the point is let go whatever it answers.
        spPoint->Unadvise(dwCookie);
        spPoint.Reset();
    }
    dwCookie = 0;
}
} // namespace

BEGIN_MESSAGE_MAP(CDHtmlDialog, CDialog)
END_MESSAGE_MAP()

BEGIN_DHTML_EVENT_MAP(CDHtmlDialog)
END_DHTML_EVENT_MAP()

CDHtmlDialog::CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID, CWnd* pParentWnd) noexcept
    : CDialog(nIDTemplate, pParentWnd), m_nHtmlResID(nHtmlResID),
      m_dwHostFlags(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO), m_bUseHtmlTitle(FALSE)
{
}

CDHtmlDialog::~CDHtmlDialog()
{
    DestroyBrowser();
}

BOOL CDHtmlDialog::OnInitDialog()
{
    AfxEnableControlContainer();
    CDialog::OnInitDialog();
    if (!CreateBrowser())
    {
        DestroyBrowser();
        DestroyWindow();
        return TRUE;
    }
    if (m_nHtmlResID != 0)
        LoadFromResource(m_nHtmlResID);
    return TRUE;
}

HRESULT CDHtmlDialog::CreateBrowserControl(IOleObject** ppObject)
{
    return CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                            IID_PPV_ARGS(ppObject));
}

bool CDHtmlDialog::CreateBrowser()
{
    if (FAILED(AfxOleInitForControls()))
        return false;

    ComPtr<IOleObject> spObject;
    if (FAILED(CreateBrowserControl(spObject.Receive())) || !spObject)
        return false;
    ComPtr<IWebBrowser2> spBrowser;
    if (FAILED(spObject.QueryTo(spBrowser)) || !spBrowser)
    {
        // Not a browser: it never got a site or a window, closing it is all.
        spObject->Close(OLECLOSE_NOSAVE);
        return false;
    }
    auto pHost = new (std::nothrow) CBrowserHost(this);
    if (pHost == nullptr)
    {
        spObject->Close(OLECLOSE_NOSAVE); // as above: no site or window yet
        return false;
    }
    m_spHost.Attach(pHost);
    m_spOleObject = spObject;
    m_pBrowserApp = spBrowser;

    IOleClientSite* pSite = m_spHost.Get();
    // Not looked at: the system's control takes any site, with S_OK.
    m_spOleObject->SetClientSite(pSite);

    // Without its events the page still shows, but is never filled or wired.
    Advise(m_pBrowserApp.Get(), DIID_DWebBrowserEvents2, m_spHost->GetBrowserEventSink(),
           m_spBrowserEvents, m_dwBrowserEventsCookie);

    RECT rcClient;
    GetClientRect(m_hWnd, &rcClient);
    // Not looked at: a control that stays inactive shows nothing, and the
    // dialog still ends as always (Esc).
    m_spOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, pSite, 0, m_hWnd, &rcClient);
    // Without an active object the keys go the dialog's own way.
    m_spOleObject.QueryTo(m_spActiveObject);
    return true;
}

void CDHtmlDialog::DestroyBrowser() noexcept
{
    ConnectDocument(nullptr);
    Unadvise(m_spBrowserEvents, m_dwBrowserEventsCookie);
    if (m_spOleObject)
    {
        // No answer is looked at: a failed step has nothing to retry; the rest must run.
        ComPtr<IOleInPlaceObject> spInPlace;
        if (SUCCEEDED(m_spOleObject.QueryTo(spInPlace)))
            spInPlace->InPlaceDeactivate();
        // Closed first: closing may call back into the site (OnShowWindow), so the site goes last.
        m_spOleObject->Close(OLECLOSE_NOSAVE);
        m_spOleObject->SetClientSite(nullptr);
    }
    m_spActiveObject.Reset();
    m_pBrowserApp.Reset();
    m_spOleObject.Reset();
    if (m_spHost)
    {
        m_spHost->Detach();
        m_spHost.Reset();
    }
}

void CDHtmlDialog::ResizeBrowser()
{
    if (!m_spOleObject || m_hWnd == nullptr)
        return;
    ComPtr<IOleInPlaceObject> spInPlace;
    if (FAILED(m_spOleObject.QueryTo(spInPlace)))
        return;
    RECT rcClient;
    GetClientRect(m_hWnd, &rcClient);
    // Not looked at: a control that refuses keeps its place until the next size.
    spInPlace->SetObjectRects(&rcClient, &rcClient);
}

BOOL CDHtmlDialog::LoadFromResource(UINT nRes)
{
    // res://<module path>/<number>: with no type the protocol takes RT_HTML,
    // and a name of digits alone is the resource of that number.
    CString strPath = AfxGetResourceFileName();
    if (strPath.IsEmpty())
        return FALSE;
    CString strUrl;
    strUrl.Format(L"res://%s/%u", ResProtocolPath(strPath).GetString(), nRes);
    Navigate(strUrl);
    return TRUE;
}

void CDHtmlDialog::Navigate(LPCWSTR pszUrl)
{
    if (!m_pBrowserApp)
        return;
    ScopedBstr bstrUrl(pszUrl);
    ScopedVariant varFlags, varTarget, varPostData, varHeaders;
    // Not looked at: a page that fails to load, now or later (NavigateError),
    // leaves the dialog without it, to be ended as always (Esc).
    m_pBrowserApp->Navigate(bstrUrl.Get(), varFlags.Get(), varTarget.Get(), varPostData.Get(),
                            varHeaders.Get());
}

BOOL CDHtmlDialog::PreTranslateMessage(MSG* pMsg)
{
    // Only keys meant for this dialog's windows: other top-level windows of
    // the thread have their own ways.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_spActiveObject &&
        m_hWnd != nullptr && (pMsg->hwnd == m_hWnd || IsChild(m_hWnd, pMsg->hwnd)))
    {
        if (m_spActiveObject->TranslateAccelerator(pMsg) == S_OK)
            return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CDHtmlDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message)
    {
    case WM_SIZE:
        ResizeBrowser();
        break;
    case WM_DESTROY:
        // Before the control's window goes with ours.
        DestroyBrowser();
        break;
    default:
        break;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

HRESULT CDHtmlDialog::GetDHtmlDocument(IHTMLDocument2** pphtmlDoc)
{
    if (pphtmlDoc == nullptr)
        return E_POINTER;
    *pphtmlDoc = m_spHtmlDoc.Get();
    if (*pphtmlDoc == nullptr)
        return E_NOINTERFACE;
    (*pphtmlDoc)->AddRef();
    return S_OK;
}

namespace
{
// Argument i of an event, counted from the left as the event's declaration
// lists them; DISPPARAMS holds them from the right.
const VARIANT* EventArg(const DISPPARAMS* pParams, UINT i) noexcept
{
    if (pParams == nullptr || i >= pParams->cArgs)
        return nullptr;
    const VARIANT* pVar = &pParams->rgvarg[pParams->cArgs - 1 - i];
    if (V_VT(pVar) == (VT_VARIANT | VT_BYREF))
        pVar = V_VARIANTREF(pVar);
    return pVar;
}

IDispatch* EventArgDispatch(const DISPPARAMS* pParams, UINT i) noexcept
{
    const VARIANT* pVar = EventArg(pParams, i);
    if (pVar == nullptr)
        return nullptr;
    if (V_VT(pVar) == VT_DISPATCH)
        return V_DISPATCH(pVar);
    if (V_VT(pVar) == (VT_DISPATCH | VT_BYREF))
        return *V_DISPATCHREF(pVar);
    return nullptr;
}

LPCWSTR EventArgString(const DISPPARAMS* pParams, UINT i) noexcept
{
    const VARIANT* pVar = EventArg(pParams, i);
    BSTR bstr = nullptr;
    if (pVar != nullptr && V_VT(pVar) == VT_BSTR)
        bstr = V_BSTR(pVar);
    else if (pVar != nullptr && V_VT(pVar) == (VT_BSTR | VT_BYREF))
        bstr = *V_BSTRREF(pVar);
    return bstr != nullptr ? bstr : L"";
}
} // namespace

void CDHtmlDialog::OnBrowserEvent(DISPID dispIdMember, DISPPARAMS* pDispParams) noexcept
{
    // No C++ exception may unwind into the browser control.
    try
    {
        switch (dispIdMember)
        {
        case DISPID_NAVIGATECOMPLETE2:
            OnNavigateComplete(EventArgDispatch(pDispParams, 0), EventArgString(pDispParams, 1));
            break;
        case DISPID_DOCUMENTCOMPLETE:
            OnDocumentComplete(EventArgDispatch(pDispParams, 0), EventArgString(pDispParams, 1));
            break;
        case DISPID_TITLECHANGE:
            if (m_bUseHtmlTitle && m_hWnd != nullptr)
                SetWindowTextW(m_hWnd, EventArgString(pDispParams, 0));
            break;
        default:
            break;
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
}

IDispatch* CDHtmlDialog::GetBrowserEventSink() const noexcept
{
    return m_spHost ? m_spHost->GetBrowserEventSink() : nullptr;
}

bool CDHtmlDialog::IsTopLevelBrowser(IDispatch* pDisp) const noexcept
{
    return m_pBrowserApp && IsSameComObject(pDisp, m_pBrowserApp.Get());
}

void CDHtmlDialog::OnNavigateComplete(IDispatch* pDisp, LPCWSTR)
{
    if (!IsTopLevelBrowser(pDisp))
        return;
    // A page that is no HTML document (a folder, a picture) leaves none.
    ComPtr<IDispatch> spDispDoc;
    ComPtr<IHTMLDocument2> spDoc;
    if (SUCCEEDED(m_pBrowserApp->get_Document(spDispDoc.Receive())) && spDispDoc)
        spDispDoc.QueryTo(spDoc);
    ConnectDocument(spDoc.Get());
}

void CDHtmlDialog::OnDocumentComplete(IDispatch* pDisp, LPCWSTR)
{
    if (IsTopLevelBrowser(pDisp))
        UpdateData(FALSE);
}

void CDHtmlDialog::ConnectDocument(IHTMLDocument2* pDoc)
{
    Unadvise(m_spDocumentEvents, m_dwDocumentEventsCookie);
    m_spHtmlDoc = pDoc;
    if (!m_spHtmlDoc)
        return;
    // Without its events the page shows and is filled, but its clicks do nothing.
    Advise(m_spHtmlDoc.Get(), __uuidof(HTMLDocumentEvents), static_cast<CDHtmlEventSink*>(this),
           m_spDocumentEvents, m_dwDocumentEventsCookie);
}

HRESULT CDHtmlDialog::GetElement(LPCWSTR szId, ComPtr<IHTMLElement>& spElement)
{
    spElement.Reset();
    ComPtr<IHTMLDocument3> spDoc3;
    HRESULT hr = m_spHtmlDoc.QueryTo(spDoc3);
    if (FAILED(hr))
        return hr;
    ScopedBstr bstrId(szId);
    hr = spDoc3->getElementById(bstrId.Get(), spElement.Receive());
    if (FAILED(hr))
        return hr;
    return spElement ? S_OK : S_FALSE;
}

void CDHtmlDialog::DDX_DHtml_ElementText(CDataExchange* pDX, LPCWSTR szId, DISPID dispid,
                                         CString& value)
{
    if (!m_spHtmlDoc)
        return;
    ComPtr<IHTMLElement> spElement;
    if (GetElement(szId, spElement) != S_OK)
        return;

    if (!pDX->m_bSaveAndValidate)
    {
        ScopedVariant varValue;
        V_BSTR(varValue.Get()) =
            ScopedBstr(value.GetString(), static_cast<UINT>(value.GetLength())).Detach();
        V_VT(varValue.Get()) = VT_BSTR;
        DISPID dispidNamed = DISPID_PROPERTYPUT;
        DISPPARAMS params = {varValue.Get(), &dispidNamed, 1, 1};
        // Not looked at: an element that refuses the value keeps its own.
        spElement->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params,
                          nullptr, nullptr, nullptr);
        return;
    }

    ScopedVariant varResult;
    DISPPARAMS noArgs = {nullptr, nullptr, 0, 0};
    if (FAILED(spElement->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                 &noArgs, varResult.Receive(), nullptr, nullptr)))
        return;
    if (FAILED(VariantChangeType(varResult.Get(), varResult.Get(), 0, VT_BSTR)))
        return;
    const BSTR bstr = V_BSTR(varResult.Get());
    const int cch = static_cast<int>(SysStringLen(bstr));
    wchar_t* pBuffer = value.GetBuffer(cch);
    if (cch > 0)
        wmemcpy(pBuffer, bstr, cch);
    value.ReleaseBuffer(cch);
}
