#include "HtmlDoubles.h"

#include <cstdio>

namespace
{
// Sink cookies the doubles hand out: anything but 0 would do.
DWORD g_dwNextCookie = 0x5150;

HRESULT Answer(IUnknown* pUnk, void** ppv)
{
    *ppv = pUnk;
    pUnk->AddRef();
    return S_OK;
}

std::string Describe(const char* pszWhat, long n)
{
    char sz[160];
    std::snprintf(sz, sizeof(sz), "%s (%ld)", pszWhat, n);
    return sz;
}
} // namespace

// --- Value

Value::Value(const wchar_t* psz)
{
    VariantInit(&m_var);
    V_VT(&m_var) = VT_BSTR;
    V_BSTR(&m_var) = SysAllocString(psz);
}

Value::Value(LONG n)
{
    VariantInit(&m_var);
    V_VT(&m_var) = VT_I4;
    V_I4(&m_var) = n;
}

Value::Value(const Value& src)
{
    VariantInit(&m_var);
    VariantCopy(&m_var, const_cast<VARIANT*>(&src.m_var));
}

Value& Value::operator=(const Value& src)
{
    if (this != &src)
        VariantCopy(&m_var, const_cast<VARIANT*>(&src.m_var));
    return *this;
}

std::wstring Value::Text() const
{
    if (V_VT(&m_var) == VT_BSTR)
        return std::wstring(V_BSTR(&m_var), SysStringLen(V_BSTR(&m_var)));
    return L"<vt " + std::to_wstring(V_VT(&m_var)) + L">";
}

// --- FakeElement

FakeElement::FakeElement(const wchar_t* pszId) : m_strId(pszId) {}

HRESULT FakeElement::QueryInterface(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, IID_IHTMLElement))
        return Answer(static_cast<IHTMLElement*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT FakeElement::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                            DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO*, UINT*)
{
    if (!IsEqualIID(riid, IID_NULL))
        faults.push_back("Invoke with an IID other than IID_NULL");
    if (pDispParams == nullptr)
    {
        faults.push_back("Invoke without DISPPARAMS");
        return E_INVALIDARG;
    }
    if (wFlags == DISPATCH_PROPERTYPUT)
    {
        ++nPropertyPuts;
        // A property put names its one argument DISPID_PROPERTYPUT.
        if (pDispParams->cArgs != 1 || pDispParams->cNamedArgs != 1 ||
            pDispParams->rgdispidNamedArgs == nullptr ||
            pDispParams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
        {
            faults.push_back(Describe("put without one DISPID_PROPERTYPUT argument",
                                      static_cast<long>(pDispParams->cArgs)));
            return DISP_E_PARAMNOTOPTIONAL;
        }
        if (V_VT(&pDispParams->rgvarg[0]) != VT_BSTR)
        {
            faults.push_back(Describe("put of a non-BSTR", V_VT(&pDispParams->rgvarg[0])));
            return DISP_E_TYPEMISMATCH;
        }
        if (props.find(dispIdMember) == props.end())
            return DISP_E_MEMBERNOTFOUND;
        VariantCopy(props[dispIdMember].Get(), &pDispParams->rgvarg[0]);
        return S_OK;
    }
    if ((wFlags & DISPATCH_PROPERTYGET) != 0)
    {
        ++nPropertyGets;
        if (pDispParams->cArgs != 0)
            faults.push_back(Describe("get with arguments", static_cast<long>(pDispParams->cArgs)));
        if (pVarResult == nullptr)
        {
            faults.push_back("get without a result");
            return E_INVALIDARG;
        }
        if (V_VT(pVarResult) != VT_EMPTY)
            faults.push_back(Describe("get into a VARIANT that was not cleared", V_VT(pVarResult)));
        auto it = props.find(dispIdMember);
        if (it == props.end())
            return DISP_E_MEMBERNOTFOUND;
        VariantInit(pVarResult);
        return VariantCopy(pVarResult, it->second.Get());
    }
    faults.push_back(Describe("Invoke with flags", wFlags));
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT FakeElement::get_id(BSTR* p)
{
    *p = SysAllocStringLen(m_strId.data(), static_cast<UINT>(m_strId.size()));
    return S_OK;
}

// --- FakeEvent

HRESULT FakeEvent::QueryInterface(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, IID_IHTMLEventObj))
        return Answer(static_cast<IHTMLEventObj*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT FakeEvent::get_srcElement(IHTMLElement** p)
{
    *p = m_spSource.Get();
    if (*p != nullptr)
        (*p)->AddRef();
    return S_OK;
}

HRESULT FakeEvent::put_returnValue(VARIANT v)
{
    ++nReturnValuePuts;
    return VariantCopy(returnValue.Get(), &v);
}

HRESULT FakeEvent::get_returnValue(VARIANT* p)
{
    VariantInit(p);
    return VariantCopy(p, returnValue.Get());
}

// --- FakeWindow

HRESULT FakeWindow::QueryInterface(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, IID_IHTMLFramesCollection2) || IsEqualIID(riid, IID_IHTMLWindow2))
        return Answer(static_cast<IHTMLWindow2*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT FakeWindow::get_event(IHTMLEventObj** p)
{
    ++nEventGets;
    *p = currentEvent.Get();
    if (*p != nullptr)
        (*p)->AddRef();
    return S_OK;
}

// --- FakeConnectionPoint

HRESULT FakeConnectionPoint::QueryInterface(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint))
        return Answer(static_cast<IConnectionPoint*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT FakeConnectionPoint::GetConnectionInterface(IID* pIID)
{
    *pIID = m_iidEvents;
    return S_OK;
}

HRESULT FakeConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC)
{
    *ppCPC = m_pContainer;
    m_pContainer->AddRef();
    return S_OK;
}

HRESULT FakeConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie)
{
    ++nAdvises;
    if (m_pCalls != nullptr)
        m_pCalls->push_back("Advise");
    if (pUnkSink == nullptr || pdwCookie == nullptr)
    {
        faults.push_back("Advise without a sink or a cookie");
        return E_POINTER;
    }
    if (sink)
    {
        faults.push_back("Advise while a sink is connected");
        return CONNECT_E_ADVISELIMIT;
    }
    // Like the system's connection points: the sink must answer to the
    // events' dispinterface.
    IDispatch* pSink = reinterpret_cast<IDispatch*>(0xdeadbeef);
    if (FAILED(pUnkSink->QueryInterface(m_iidEvents, reinterpret_cast<void**>(&pSink))))
    {
        faults.push_back("the sink doesn't answer to the events' dispinterface");
        return CONNECT_E_CANNOTCONNECT;
    }
    sink.Attach(pSink);
    m_dwCookie = g_dwNextCookie++;
    *pdwCookie = m_dwCookie;
    return S_OK;
}

HRESULT FakeConnectionPoint::Unadvise(DWORD dwCookie)
{
    ++nUnadvises;
    if (m_pCalls != nullptr)
        m_pCalls->push_back("Unadvise");
    if (!sink || dwCookie != m_dwCookie)
    {
        faults.push_back(
            Describe("Unadvise with a cookie that is not connected", static_cast<long>(dwCookie)));
        return CONNECT_E_NOCONNECTION;
    }
    sink.Reset();
    m_dwCookie = 0;
    return S_OK;
}

// --- FakeDocument

FakeDocument::FakeDocument()
{
    m_spWindow.Attach(new FakeWindow());
    m_spEvents.Attach(new FakeConnectionPoint(this, __uuidof(HTMLDocumentEvents)));
}

void FakeDocument::Add(FakeElement* pElement)
{
    m_elements.emplace_back(pElement);
}

HRESULT FakeDocument::Fire(DISPID dispid, FakeElement* pSource)
{
    m_spWindow->currentEvent.Attach(new FakeEvent(pSource));
    if (!m_spEvents->sink)
        return E_UNEXPECTED;
    // Hold the sink: a handler may disconnect it.
    ComPtr<IDispatch> spSink = m_spEvents->sink;
    DISPPARAMS noArgs = {nullptr, nullptr, 0, 0};
    ScopedVariant varResult;
    EXCEPINFO excepInfo = {};
    UINT uArgErr = 0;
    return spSink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &noArgs,
                          varResult.Get(), &excepInfo, &uArgErr);
}

HRESULT FakeDocument::QueryInterface(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, IID_IHTMLDocument) || IsEqualIID(riid, IID_IHTMLDocument2))
        return Answer(static_cast<IHTMLDocument2*>(this), ppv);
    if (IsEqualIID(riid, IID_IHTMLDocument3))
        return Answer(static_cast<IHTMLDocument3*>(this), ppv);
    if (IsEqualIID(riid, IID_IConnectionPointContainer))
        return Answer(static_cast<IConnectionPointContainer*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT FakeDocument::get_parentWindow(IHTMLWindow2** p)
{
    *p = m_spWindow.Get();
    (*p)->AddRef();
    return S_OK;
}

HRESULT FakeDocument::getElementById(BSTR v, IHTMLElement** pel)
{
    ++nElementLookups;
    *pel = nullptr;
    const std::wstring strId(v != nullptr ? v : L"", SysStringLen(v));
    for (const ComPtr<FakeElement>& spElement : m_elements)
    {
        ScopedBstr bstrId;
        spElement->get_id(bstrId.Receive());
        if (strId == std::wstring(bstrId.Get(), bstrId.Length()))
        {
            *pel = spElement.Get();
            (*pel)->AddRef();
            return S_OK;
        }
    }
    return S_OK; // mshtml's answer for a missing id: success and no element
}

HRESULT FakeDocument::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    *ppCP = nullptr;
    if (!IsEqualIID(riid, __uuidof(HTMLDocumentEvents)))
        return CONNECT_E_NOCONNECTION;
    *ppCP = m_spEvents.Get();
    (*ppCP)->AddRef();
    return S_OK;
}

// --- FakeOleObject

HRESULT FakeOleObject::QueryInterface(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleObject))
        return Answer(static_cast<IOleObject*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT FakeOleObject::SetClientSite(IOleClientSite*)
{
    ++nSetClientSite;
    return S_OK;
}

HRESULT FakeOleObject::Close(DWORD)
{
    ++nClose;
    return S_OK;
}

HRESULT FakeOleObject::DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT)
{
    ++nDoVerb;
    return S_OK;
}

// --- RecordingBrowser

RecordingBrowser::RecordingBrowser()
{
    m_spEvents.Attach(new FakeConnectionPoint(this, DIID_DWebBrowserEvents2, &calls));
}

HRESULT RecordingBrowser::QueryInterface(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, IID_IWebBrowser) || IsEqualIID(riid, IID_IWebBrowserApp) ||
        IsEqualIID(riid, IID_IWebBrowser2))
        return Answer(static_cast<IWebBrowser2*>(this), ppv);
    if (IsEqualIID(riid, IID_IOleObject))
        return Answer(static_cast<IOleObject*>(this), ppv);
    if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject))
        return Answer(static_cast<IOleInPlaceObject*>(this), ppv);
    if (IsEqualIID(riid, IID_IConnectionPointContainer))
        return Answer(static_cast<IConnectionPointContainer*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT RecordingBrowser::SetClientSite(IOleClientSite* pClientSite)
{
    calls.push_back(pClientSite != nullptr ? "SetClientSite(site)" : "SetClientSite(null)");
    m_spSite = pClientSite;
    return S_OK;
}

HRESULT RecordingBrowser::GetClientSite(IOleClientSite** ppClientSite)
{
    *ppClientSite = m_spSite.Get();
    if (*ppClientSite != nullptr)
        (*ppClientSite)->AddRef();
    return S_OK;
}

HRESULT RecordingBrowser::Close(DWORD)
{
    calls.push_back("Close");
    return S_OK;
}

HRESULT RecordingBrowser::DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT)
{
    calls.push_back("DoVerb");
    return S_OK;
}

HRESULT RecordingBrowser::InPlaceDeactivate()
{
    calls.push_back("InPlaceDeactivate");
    return S_OK;
}

HRESULT RecordingBrowser::UIDeactivate()
{
    calls.push_back("UIDeactivate");
    return S_OK;
}

HRESULT RecordingBrowser::SetObjectRects(LPCRECT, LPCRECT)
{
    calls.push_back("SetObjectRects");
    return S_OK;
}

HRESULT RecordingBrowser::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    *ppCP = nullptr;
    if (!IsEqualIID(riid, DIID_DWebBrowserEvents2))
        return CONNECT_E_NOCONNECTION;
    *ppCP = m_spEvents.Get();
    (*ppCP)->AddRef();
    return S_OK;
}

HRESULT RecordingBrowser::Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*)
{
    calls.push_back("Navigate");
    return S_OK;
}

HRESULT RecordingBrowser::get_Document(IDispatch** ppDisp)
{
    *ppDisp = nullptr; // no page: there is no HTML engine behind this control
    return S_FALSE;
}
