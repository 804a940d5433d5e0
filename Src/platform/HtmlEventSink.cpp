#include "HtmlEventSink.h"

#include "ComSupport.h"
#include "Exceptions.h"
#include "Wnd.h"

#include <cassert>
#include <cwchar>

HRESULT CDHtmlSinkHandler::QueryInterface(REFIID riid, void** ppv)
{
    return ComQueryEventSink(this, m_iidEvents, riid, ppv);
}

ULONG CDHtmlSinkHandler::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG CDHtmlSinkHandler::Release()
{
    // A Release without its reference is the caller's fault: the debug build
    // stops there, the shipped one keeps the count at zero. The page calls on
    // the user-interface thread only.
    assert(m_cRef > 0);
    if (m_cRef <= 0)
        return 0;
    return static_cast<ULONG>(InterlockedDecrement(&m_cRef));
}

CDHtmlEventSink::CDHtmlEventSink() noexcept : CDHtmlSinkHandler(__uuidof(HTMLDocumentEvents)) {}

BOOL CDHtmlEventSink::DHtmlEventHook(HRESULT*, DISPID, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return FALSE;
}

namespace
{
// The event that the page's window is dispatching now, and where it started.
HRESULT GetCurrentEvent(IHTMLDocument2* pDoc, ComPtr<IHTMLEventObj>& spEvent,
                        ComPtr<IHTMLElement>& spSource)
{
    ComPtr<IHTMLWindow2> spWindow;
    HRESULT hr = pDoc->get_parentWindow(spWindow.Receive());
    if (FAILED(hr))
        return hr;
    if (!spWindow)
        return E_FAIL;
    hr = spWindow->get_event(spEvent.Receive());
    if (FAILED(hr))
        return hr;
    if (!spEvent)
        return E_FAIL;
    hr = spEvent->get_srcElement(spSource.Receive());
    if (FAILED(hr))
        return hr;
    return spSource ? S_OK : E_FAIL;
}

// Exact, case-sensitive: "buttonok" is not "ButtonOK". The id may hold any
// character, a zero too, so its whole length counts.
bool IdEquals(const ScopedBstr& bstrId, LPCWSTR pszName)
{
    const size_t cch = wcslen(pszName);
    return bstrId.Length() == cch && (cch == 0 || wmemcmp(bstrId.Get(), pszName, cch) == 0);
}
} // namespace

HRESULT CDHtmlEventSink::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams,
                                VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    HRESULT hrHook = DISP_E_MEMBERNOTFOUND;
    if (DHtmlEventHook(&hrHook, dispIdMember, pDispParams, pVarResult, pExcepInfo, puArgErr))
        return hrHook;

    const DHtmlEventMapEntry* pMap = GetDHtmlEventMap();
    if (pMap == nullptr)
        return DISP_E_MEMBERNOTFOUND;

    // Most events of the page (mouse moves above all) have no row: those are
    // answered without asking the page anything.
    bool bCandidate = false;
    for (const DHtmlEventMapEntry* pEntry = pMap; pEntry->nType != DHTMLEVENTMAPENTRY_END; ++pEntry)
    {
        if (pEntry->nType == DHTMLEVENTMAPENTRY_NAME && pEntry->dispId == dispIdMember)
        {
            bCandidate = true;
            break;
        }
    }
    if (!bCandidate)
        return DISP_E_MEMBERNOTFOUND;

    // No C++ exception may unwind into the browser control.
    try
    {
        ComPtr<IHTMLDocument2> spDoc;
        if (FAILED(GetDHtmlDocument(spDoc.Receive())) || !spDoc)
            return DISP_E_MEMBERNOTFOUND;
        ComPtr<IHTMLEventObj> spEvent;
        ComPtr<IHTMLElement> spSource;
        if (FAILED(GetCurrentEvent(spDoc.Get(), spEvent, spSource)))
            return DISP_E_MEMBERNOTFOUND;
        ScopedBstr bstrId;
        if (FAILED(spSource->get_id(bstrId.Receive())))
            return DISP_E_MEMBERNOTFOUND;

        // Only the source element counts, never the elements around it.
        for (const DHtmlEventMapEntry* pEntry = pMap; pEntry->nType != DHTMLEVENTMAPENTRY_END;
             ++pEntry)
        {
            if (pEntry->nType != DHTMLEVENTMAPENTRY_NAME || pEntry->dispId != dispIdMember ||
                pEntry->szName == nullptr || pEntry->pfnEventFunc == nullptr ||
                !IdEquals(bstrId, pEntry->szName))
                continue;

            const HRESULT hr = (this->*pEntry->pfnEventFunc)(spSource.Get());
            VARIANT varReturn;
            VariantInit(&varReturn);
            V_VT(&varReturn) = VT_BOOL;
            V_BOOL(&varReturn) = hr == S_OK ? VARIANT_TRUE : VARIANT_FALSE;
            // Not looked at: the handler's answer reaches the page as the result too.
            spEvent->put_returnValue(varReturn);
            return hr;
        }
    }
    catch (const CException& e)
    {
        AfxReportException(e);
        return DISP_E_EXCEPTION;
    }
    catch (...)
    {
        AfxReportForeignException();
        return DISP_E_EXCEPTION;
    }
    return DISP_E_MEMBERNOTFOUND;
}
