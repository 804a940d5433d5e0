#include "HtmlHarness.h"

#include "platform/WinApp.h"

#include <exdispid.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

namespace
{
// AfxWinInit wants the one application object.
CWinApp g_app;

const VARIANT* Deref(const VARIANT* pVar)
{
    return V_VT(pVar) == (VT_VARIANT | VT_BYREF) ? V_VARIANTREF(pVar) : pVar;
}
} // namespace

const Raise kRaises[3] = {
    {"CMemoryException", [] { AfxThrowMemoryException(); }, kMemoryText},
    {"std::bad_alloc", [] { throw std::bad_alloc(); }, kMemoryText},
    {"int", [] { throw 42; }, kInternalText},
};

std::wstring Text(const CString& str)
{
    return std::wstring(str.GetString(), static_cast<size_t>(str.GetLength()));
}

std::wstring WindowText(HWND hWnd)
{
    wchar_t sz[256] = L"";
    GetWindowTextW(hWnd, sz, ARRAYSIZE(sz));
    return sz;
}

std::string Narrow(const std::wstring& str)
{
    std::string s;
    for (wchar_t ch : str)
        s += ch < 128 ? static_cast<char>(ch) : '?';
    return s;
}

// --- BrowserEventLog

HRESULT STDMETHODCALLTYPE BrowserEventLog::QueryInterface(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) &&
        !IsEqualIID(riid, DIID_DWebBrowserEvents2))
        return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BrowserEventLog::Invoke(DISPID dispid, REFIID, LCID, WORD,
                                                  DISPPARAMS* pParams, VARIANT*, EXCEPINFO*, UINT*)
{
    BrowserEvent event{dispid, L"", 0};
    // BeforeNavigate2 and NavigateError: (pDisp, URL, ...); the status code
    // is NavigateError's fourth argument.
    if ((dispid == DISPID_BEFORENAVIGATE2 || dispid == DISPID_NAVIGATEERROR ||
         dispid == DISPID_NAVIGATECOMPLETE2 || dispid == DISPID_DOCUMENTCOMPLETE) &&
        pParams->cArgs >= 2)
    {
        const VARIANT* pUrl = Deref(&pParams->rgvarg[pParams->cArgs - 2]);
        if (V_VT(pUrl) == VT_BSTR && V_BSTR(pUrl) != nullptr)
            event.url = V_BSTR(pUrl);
    }
    if (dispid == DISPID_NAVIGATEERROR && pParams->cArgs == 5)
    {
        const VARIANT* pStatus = Deref(&pParams->rgvarg[1]);
        if (V_VT(pStatus) == VT_I4)
            event.status = V_I4(pStatus);
    }
    events.push_back(event);
    return S_OK;
}

const BrowserEvent* BrowserEventLog::Find(DISPID dispid) const
{
    for (const BrowserEvent& event : events)
        if (event.dispid == dispid)
            return &event;
    return nullptr;
}

std::string BrowserEventLog::Describe() const
{
    std::string s;
    for (const BrowserEvent& event : events)
    {
        char sz[64];
        std::snprintf(sz, sizeof(sz), "%s%ld", s.empty() ? "" : ", ", event.dispid);
        s += sz;
        if (!event.url.empty())
            s += " " + Narrow(event.url);
        if (event.status != 0)
        {
            std::snprintf(sz, sizeof(sz), " status 0x%08lx", event.status);
            s += sz;
        }
    }
    return s;
}

// --- NoticeUnderTest

NoticeUnderTest::NoticeUnderTest(Script script) : m_script(std::move(script))
{
    SetVersion(kVersion);
    SetLink(kLink);
}

INT_PTR NoticeUnderTest::Run()
{
    const INT_PTR nResult = DoModal();
    ScriptedRunDrain(); // what the script left when a click ended the run
    return nResult;
}

HRESULT NoticeUnderTest::CreateBrowserControl(IOleObject** ppObject)
{
    const HRESULT hr =
        createControl ? createControl(ppObject) : CkestrelDlg::CreateBrowserControl(ppObject);
    if (FAILED(hr) || createControl)
        return hr;
    // The log goes on first, to see the navigation from its start.
    ComPtr<IConnectionPointContainer> spContainer;
    if (SUCCEEDED((*ppObject)->QueryInterface(IID_PPV_ARGS(spContainer.Receive()))) &&
        SUCCEEDED(
            spContainer->FindConnectionPoint(DIID_DWebBrowserEvents2, m_spLogPoint.Receive())) &&
        FAILED(m_spLogPoint->Advise(&log, &m_dwLogCookie)))
        m_spLogPoint.Reset();
    return hr;
}

BOOL NoticeUnderTest::OnInitDialog()
{
    strInitCaption = WindowText(m_hWnd);
    const BOOL bResult = CkestrelDlg::OnInitDialog();
    bInitWindow = m_hWnd != nullptr;
    bInitBrowser = static_cast<bool>(m_pBrowserApp);
    bInitDocument = static_cast<bool>(m_spHtmlDoc);
    strInitLink = Text(m_strLink);
    strInitVersion = Text(m_strVersion);
    if (m_hWnd != nullptr)
        ScriptedRunStart(m_hWnd);
    return bResult;
}

BOOL NoticeUnderTest::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (ScriptedRunMessage(*this, m_script, message, wParam, pResult))
        return TRUE;
    switch (message)
    {
    case WM_DESTROY:
        if (m_spLogPoint)
        {
            m_spLogPoint->Unadvise(m_dwLogCookie);
            m_spLogPoint.Reset();
        }
        break;
    default:
        break;
    }
    return CkestrelDlg::OnWndMsg(message, wParam, lParam, pResult);
}

// --- Page

Page::Page()
{
    link->props[DISPID_IHTMLANCHORELEMENT_HREF] = kPageHref;
    link->props[DISPID_IHTMLELEMENT_INNERTEXT] = kLinkText;
    version->props[DISPID_IHTMLELEMENT_INNERTEXT] = L"";
    button->props[DISPID_IHTMLELEMENT_INNERTEXT] = L"ОК";
    paragraph->props[DISPID_IHTMLELEMENT_INNERTEXT] = L"На вашем компьютере ...";
    for (FakeElement* pElement : elements)
        doc->Add(pElement);
}

FakeElement* Page::Add(const wchar_t* pszId)
{
    FakeElement* pElement = New(pszId);
    doc->Add(pElement);
    return pElement;
}

void Page::Without(FakeElement* pElement)
{
    m_removed.push_back(pElement);
    FakeDocument* pOld = doc;
    doc = new FakeDocument();
    for (FakeElement* p : elements)
        if (std::find(m_removed.begin(), m_removed.end(), p) == m_removed.end())
            doc->Add(p);
    EXPECT_EQ(0u, pOld->Release());
}

std::vector<std::string> Page::Faults() const
{
    std::vector<std::string> faults = doc->Events()->faults;
    for (FakeElement* pElement : elements)
        faults.insert(faults.end(), pElement->faults.begin(), pElement->faults.end());
    return faults;
}

void Page::Release()
{
    EXPECT_EQ(0u, doc->Release()) << "the dialog still holds the page document";
    for (FakeElement* pElement : elements)
        EXPECT_EQ(0u, pElement->Release()) << "an element was not released";
    elements.clear();
}

FakeElement* Page::New(const wchar_t* pszId)
{
    elements.push_back(new FakeElement(pszId));
    return elements.back();
}

std::wstring Prop(FakeElement* pElement, DISPID dispid)
{
    return pElement->props[dispid].Text();
}
