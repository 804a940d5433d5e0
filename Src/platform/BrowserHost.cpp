#include "BrowserHost.h"

#include "ComSupport.h"

#include <exdispid.h>
#include <mshtmdid.h>

#include <cassert>
#include <cstring>

namespace
{
// What the site lets a page load and run: the images, videos and sounds that a
// control without this ambient would load, and neither script nor Java nor
// ActiveX controls.
constexpr LONG kDownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS |
                                  DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS |
                                  DLCTL_NO_DLACTIVEXCTLS;

bool IsRefusedUrlAction(DWORD dwAction) noexcept
{
    // The ActiveX and script ranges adjoin.
    return (dwAction >= URLACTION_ACTIVEX_MIN && dwAction <= URLACTION_SCRIPT_MAX) ||
           dwAction == URLACTION_DOWNLOAD_SIGNED_ACTIVEX ||
           dwAction == URLACTION_DOWNLOAD_UNSIGNED_ACTIVEX || dwAction == URLACTION_HTML_JAVA_RUN;
}
} // namespace

CBrowserHost::CBrowserHost(CBrowserHostOwner* pOwner) noexcept
    : m_pOwner(pOwner), m_events(this), m_security(this)
{
}

HWND CBrowserHost::OwnerWindow() const noexcept
{
    return m_pOwner != nullptr ? m_pOwner->GetHostWindow() : nullptr;
}

// --- IUnknown

HRESULT CBrowserHost::QueryInterface(REFIID riid, void** ppv)
{
    static const ComInterfaceEntry table[] = {
        COM_INTERFACE_ENTRY(CBrowserHost, IOleClientSite),
        COM_INTERFACE_ENTRY2(CBrowserHost, IOleWindow, IOleInPlaceSite),
        COM_INTERFACE_ENTRY(CBrowserHost, IOleInPlaceSite),
        COM_INTERFACE_ENTRY2(CBrowserHost, IOleInPlaceUIWindow, IOleInPlaceFrame),
        COM_INTERFACE_ENTRY(CBrowserHost, IOleInPlaceFrame),
        COM_INTERFACE_ENTRY(CBrowserHost, IDocHostUIHandler),
        COM_INTERFACE_ENTRY(CBrowserHost, IDispatch),
        COM_INTERFACE_ENTRY(CBrowserHost, IServiceProvider),
        COM_INTERFACE_END(),
    };
    return ComQueryInterface(this, table, riid, ppv);
}

ULONG CBrowserHost::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG CBrowserHost::Release()
{
    const LONG cRef = InterlockedDecrement(&m_cRef);
    assert(cRef >= 0); // a Release without its reference: the site is already gone
    if (cRef == 0)
        delete this;
    return static_cast<ULONG>(cRef);
}

// --- IOleClientSite

HRESULT CBrowserHost::SaveObject()
{
    return E_NOTIMPL;
}

HRESULT CBrowserHost::GetMoniker(DWORD, DWORD, IMoniker** ppmk)
{
    if (ppmk == nullptr)
        return E_POINTER;
    *ppmk = nullptr;
    return E_NOTIMPL;
}

HRESULT CBrowserHost::GetContainer(IOleContainer** ppContainer)
{
    // The owner is no document that holds other objects.
    if (ppContainer == nullptr)
        return E_POINTER;
    *ppContainer = nullptr;
    return E_NOINTERFACE;
}

HRESULT CBrowserHost::ShowObject()
{
    return S_OK;
}

HRESULT CBrowserHost::OnShowWindow(BOOL)
{
    return S_OK;
}

HRESULT CBrowserHost::RequestNewObjectLayout()
{
    return E_NOTIMPL;
}

// --- IOleWindow

HRESULT CBrowserHost::GetWindow(HWND* phwnd)
{
    if (phwnd == nullptr)
        return E_POINTER;
    *phwnd = OwnerWindow();
    return *phwnd != nullptr ? S_OK : E_FAIL;
}

HRESULT CBrowserHost::ContextSensitiveHelp(BOOL)
{
    return E_NOTIMPL;
}

// --- IOleInPlaceSite

HRESULT CBrowserHost::CanInPlaceActivate()
{
    return OwnerWindow() != nullptr ? S_OK : S_FALSE;
}

HRESULT CBrowserHost::OnInPlaceActivate()
{
    return S_OK;
}

HRESULT CBrowserHost::OnUIActivate()
{
    return S_OK;
}

HRESULT CBrowserHost::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                       LPRECT lprcPosRect, LPRECT lprcClipRect,
                                       LPOLEINPLACEFRAMEINFO lpFrameInfo)
{
    if (ppFrame == nullptr || ppDoc == nullptr || lprcPosRect == nullptr ||
        lprcClipRect == nullptr || lpFrameInfo == nullptr)
    {
        if (ppFrame != nullptr)
            *ppFrame = nullptr;
        if (ppDoc != nullptr)
            *ppDoc = nullptr;
        return E_POINTER;
    }
    // The owner's window is the frame; there is no separate document window.
    *ppFrame = this;
    AddRef();
    *ppDoc = nullptr;

    const HWND hWnd = OwnerWindow();
    RECT rcClient = {0, 0, 0, 0};
    if (hWnd != nullptr)
        GetClientRect(hWnd, &rcClient);
    *lprcPosRect = rcClient;
    *lprcClipRect = rcClient;

    lpFrameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
    lpFrameInfo->fMDIApp = FALSE;
    lpFrameInfo->hwndFrame = hWnd;
    lpFrameInfo->haccel = nullptr;
    lpFrameInfo->cAccelEntries = 0;
    return S_OK;
}

HRESULT CBrowserHost::Scroll(SIZE)
{
    return E_NOTIMPL;
}

HRESULT CBrowserHost::OnUIDeactivate(BOOL)
{
    return S_OK;
}

HRESULT CBrowserHost::OnInPlaceDeactivate()
{
    return S_OK;
}

HRESULT CBrowserHost::DiscardUndoState()
{
    return S_OK;
}

HRESULT CBrowserHost::DeactivateAndUndo()
{
    return S_OK;
}

HRESULT CBrowserHost::OnPosRectChange(LPCRECT)
{
    // The control always covers the client area; the owner sets its place.
    return S_OK;
}

// --- IOleInPlaceUIWindow

HRESULT CBrowserHost::GetBorder(LPRECT lprectBorder)
{
    if (lprectBorder != nullptr)
        SetRectEmpty(lprectBorder);
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT CBrowserHost::RequestBorderSpace(LPCBORDERWIDTHS)
{
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT CBrowserHost::SetBorderSpace(LPCBORDERWIDTHS pborderwidths)
{
    // Only "no tool space at all" can be granted.
    if (pborderwidths == nullptr)
        return S_OK;
    const bool bNone = pborderwidths->left == 0 && pborderwidths->top == 0 &&
                       pborderwidths->right == 0 && pborderwidths->bottom == 0;
    return bNone ? S_OK : INPLACE_E_NOTOOLSPACE;
}

HRESULT CBrowserHost::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR)
{
    // The owner asks the control for its active object itself.
    return S_OK;
}

// --- IOleInPlaceFrame

HRESULT CBrowserHost::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS)
{
    return E_NOTIMPL;
}

HRESULT CBrowserHost::SetMenu(HMENU, HOLEMENU, HWND)
{
    return S_OK;
}

HRESULT CBrowserHost::RemoveMenus(HMENU)
{
    return E_NOTIMPL;
}

HRESULT CBrowserHost::SetStatusText(LPCOLESTR)
{
    return S_OK;
}

HRESULT CBrowserHost::EnableModeless(BOOL)
{
    return S_OK;
}

HRESULT CBrowserHost::TranslateAccelerator(LPMSG, WORD)
{
    return S_FALSE;
}

// --- IDocHostUIHandler

HRESULT CBrowserHost::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*)
{
    return S_FALSE; // the control's own menu
}

HRESULT CBrowserHost::GetHostInfo(DOCHOSTUIINFO* pInfo)
{
    if (pInfo == nullptr)
        return E_POINTER;
    // cbSize is the caller's: it says how much of the structure it has.
    pInfo->dwFlags = m_pOwner != nullptr ? m_pOwner->GetHostFlags() : 0;
    pInfo->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    if (pInfo->cbSize >= sizeof(DOCHOSTUIINFO))
    {
        pInfo->pchHostCss = nullptr;
        pInfo->pchHostNS = nullptr;
    }
    return S_OK;
}

HRESULT CBrowserHost::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                             IOleInPlaceUIWindow*)
{
    return S_FALSE; // no menus or tool bars of ours
}

HRESULT CBrowserHost::HideUI()
{
    return S_OK;
}

HRESULT CBrowserHost::UpdateUI()
{
    return S_OK;
}

HRESULT CBrowserHost::OnDocWindowActivate(BOOL)
{
    return S_OK;
}

HRESULT CBrowserHost::OnFrameWindowActivate(BOOL)
{
    return S_OK;
}

HRESULT CBrowserHost::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL)
{
    return S_OK;
}

HRESULT CBrowserHost::TranslateAccelerator(LPMSG, const GUID*, DWORD)
{
    return S_FALSE; // the control handles its keys itself
}

HRESULT CBrowserHost::GetOptionKeyPath(LPOLESTR* pchKey, DWORD)
{
    if (pchKey != nullptr)
        *pchKey = nullptr;
    return E_NOTIMPL; // the control's default settings
}

HRESULT CBrowserHost::GetDropTarget(IDropTarget*, IDropTarget** ppDropTarget)
{
    if (ppDropTarget != nullptr)
        *ppDropTarget = nullptr;
    return E_NOTIMPL;
}

HRESULT CBrowserHost::GetExternal(IDispatch** ppDispatch)
{
    // The page's script sees no window.external of ours.
    if (ppDispatch == nullptr)
        return E_POINTER;
    *ppDispatch = nullptr;
    return S_FALSE;
}

HRESULT CBrowserHost::TranslateUrl(DWORD, LPWSTR, LPWSTR* ppchURLOut)
{
    if (ppchURLOut != nullptr)
        *ppchURLOut = nullptr;
    return S_FALSE;
}

HRESULT CBrowserHost::FilterDataObject(IDataObject*, IDataObject** ppDORet)
{
    if (ppDORet != nullptr)
        *ppDORet = nullptr;
    return S_FALSE;
}

// Both ways of refusing script and controls: the ambient keeps the control's
// documents from loading them at all, the security manager refuses them to
// whatever asks the zones for a policy, which the ambient does not reach.

// --- IDispatch: the ambient properties

HRESULT CBrowserHost::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS*,
                             VARIANT* pVarResult, EXCEPINFO*, UINT*)
{
    // Every other ambient keeps the control's default (the caller's VT_EMPTY).
    if (dispIdMember != DISPID_AMBIENT_DLCONTROL || (wFlags & DISPATCH_PROPERTYGET) == 0)
        return DISP_E_MEMBERNOTFOUND;
    if (pVarResult == nullptr)
        return E_POINTER;
    V_VT(pVarResult) = VT_I4;
    V_I4(pVarResult) = kDownloadControl;
    return S_OK;
}

// --- IServiceProvider

HRESULT CBrowserHost::QueryService(REFGUID guidService, REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualGUID(guidService, SID_SInternetSecurityManager))
        return E_NOINTERFACE;
    return m_security.QueryInterface(riid, ppv);
}

// --- the security manager

HRESULT CBrowserHost::CSecurityManager::QueryInterface(REFIID riid, void** ppv)
{
    static const ComInterfaceEntry table[] = {
        COM_INTERFACE_ENTRY(CSecurityManager, IInternetSecurityManager),
        COM_INTERFACE_END(),
    };
    return ComQueryInterface(this, table, riid, ppv);
}

HRESULT CBrowserHost::CSecurityManager::SetSecuritySite(IInternetSecurityMgrSite*)
{
    return INET_E_DEFAULT_ACTION;
}

HRESULT CBrowserHost::CSecurityManager::GetSecuritySite(IInternetSecurityMgrSite** ppSite)
{
    if (ppSite != nullptr)
        *ppSite = nullptr;
    return INET_E_DEFAULT_ACTION;
}

HRESULT CBrowserHost::CSecurityManager::MapUrlToZone(LPCWSTR, DWORD*, DWORD)
{
    return INET_E_DEFAULT_ACTION;
}

HRESULT CBrowserHost::CSecurityManager::GetSecurityId(LPCWSTR, BYTE*, DWORD*, DWORD_PTR)
{
    return INET_E_DEFAULT_ACTION;
}

HRESULT CBrowserHost::CSecurityManager::ProcessUrlAction(LPCWSTR, DWORD dwAction, BYTE* pPolicy,
                                                         DWORD cbPolicy, BYTE*, DWORD, DWORD, DWORD)
{
    if (!IsRefusedUrlAction(dwAction))
        return INET_E_DEFAULT_ACTION;
    // S_FALSE refuses even a caller whose buffer cannot take the policy.
    if (pPolicy != nullptr && cbPolicy >= sizeof(DWORD))
    {
        const DWORD dwPolicy = URLPOLICY_DISALLOW;
        std::memcpy(pPolicy, &dwPolicy, sizeof(dwPolicy));
    }
    return S_FALSE;
}

HRESULT CBrowserHost::CSecurityManager::QueryCustomPolicy(LPCWSTR, REFGUID, BYTE** ppPolicy,
                                                          DWORD* pcbPolicy, BYTE*, DWORD, DWORD)
{
    if (ppPolicy != nullptr)
        *ppPolicy = nullptr;
    if (pcbPolicy != nullptr)
        *pcbPolicy = 0;
    return INET_E_DEFAULT_ACTION;
}

HRESULT CBrowserHost::CSecurityManager::SetZoneMapping(DWORD, LPCWSTR, DWORD)
{
    return INET_E_DEFAULT_ACTION;
}

HRESULT CBrowserHost::CSecurityManager::GetZoneMappings(DWORD, IEnumString** ppenumString, DWORD)
{
    if (ppenumString != nullptr)
        *ppenumString = nullptr;
    return INET_E_DEFAULT_ACTION;
}

// --- the control's events

HRESULT CBrowserHost::CEventSink::QueryInterface(REFIID riid, void** ppv)
{
    return ComQueryEventSink(this, DIID_DWebBrowserEvents2, riid, ppv);
}

HRESULT CBrowserHost::CEventSink::Invoke(DISPID dispIdMember, REFIID, LCID, WORD,
                                         DISPPARAMS* pDispParams, VARIANT*, EXCEPINFO*, UINT*)
{
    if (m_pHost->m_pOwner == nullptr)
        return S_OK;
    // The owner may detach the site while it handles the event.
    ComPtr<IDispatch> spKeepAlive(this);
    m_pHost->m_pOwner->OnBrowserEvent(dispIdMember, pDispParams);
    return S_OK;
}
