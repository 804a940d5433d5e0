// The browser site with an owner of the test's own instead of the HTML dialog:
// a real window that is never shown, host flags of its choosing, and a record
// of the events that reach it. The site asks nothing else of its owner, so
// these tests see all that passes between the two. The last test puts Wine's
// real web browser control in the site.
#include "platform/BrowserHost.h"
#include "platform/ComSupport.h"
#include "platform/ControlContainer.h"
#include "support/Handles.h"

#include <gtest/gtest.h>

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <servprov.h>
#include <urlmon.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 240;
constexpr int kHeight = 120;
const HWND kGarbageWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(0xdeadbeef));

struct ReceivedEvent
{
    DISPID dispid;
    DISPPARAMS* pParams;
};

class TestOwner final : public CBrowserHostOwner
{
public:
    HWND hWnd = nullptr;
    DWORD dwFlags = 0;
    std::vector<ReceivedEvent> events;
    // What the owner does while it handles an event, after recording it.
    std::function<void()> onEvent;

    HWND GetHostWindow() const noexcept override { return hWnd; }
    DWORD GetHostFlags() const noexcept override { return dwFlags; }
    void OnBrowserEvent(DISPID dispIdMember, DISPPARAMS* pDispParams) override
    {
        events.push_back({dispIdMember, pDispParams});
        if (onEvent)
            onEvent();
    }
};

template <class I> ComPtr<I> Query(IUnknown* pUnk)
{
    ComPtr<I> sp;
    EXPECT_EQ(S_OK, pUnk->QueryInterface(__uuidof(I), reinterpret_cast<void**>(sp.Receive())));
    return sp;
}

HRESULT Fire(IDispatch* pSink, DISPID dispid, DISPPARAMS* pParams)
{
    return pSink->Invoke(dispid, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, pParams, nullptr,
                         nullptr, nullptr);
}

// The test holds the site's first reference, which must be the last one left
// when the test ends; a test that lets it go earlier sets host to null.
class BrowserHostOwnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No border: the client area is the whole window.
        m_window.Reset(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                                       nullptr, GetModuleHandleW(nullptr), nullptr));
        ASSERT_TRUE(m_window);
        owner.hWnd = m_window.Get();
        owner.dwFlags = DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER;
        host = new CBrowserHost(&owner);
    }

    void TearDown() override
    {
        if (host != nullptr)
        {
            EXPECT_EQ(0u, host->Release()) << "something still holds the site";
        }
    }

    IUnknown* Site() { return static_cast<IOleClientSite*>(host); }

    TestOwner owner;
    CBrowserHost* host = nullptr;

private:
    ScopedWindow m_window;
};

TEST_F(BrowserHostOwnerTest, GetWindowIsTheOwnersWindow)
{
    // The in-place site and the frame each answer as an IOleWindow.
    ComPtr<IOleWindow> spWindow = Query<IOleWindow>(Site());
    ComPtr<IOleInPlaceSite> spSite = Query<IOleInPlaceSite>(Site());
    ComPtr<IOleInPlaceFrame> spFrame = Query<IOleInPlaceFrame>(Site());
    ASSERT_TRUE(spWindow && spSite && spFrame);
    for (IOleWindow* pWindow : {spWindow.Get(), static_cast<IOleWindow*>(spSite.Get()),
                                static_cast<IOleWindow*>(spFrame.Get())})
    {
        HWND hWnd = kGarbageWindow;
        EXPECT_EQ(S_OK, pWindow->GetWindow(&hWnd));
        EXPECT_EQ(owner.hWnd, hWnd);
    }
    EXPECT_EQ(S_OK, spSite->CanInPlaceActivate());
}

TEST_F(BrowserHostOwnerTest, WindowContextIsTheOwnersClientArea)
{
    ComPtr<IOleInPlaceSite> spSite = Query<IOleInPlaceSite>(Site());
    IOleInPlaceFrame* pFrame = nullptr;
    IOleInPlaceUIWindow* pDoc = reinterpret_cast<IOleInPlaceUIWindow*>(kGarbageWindow);
    RECT rcPos = {-1, -1, -1, -1};
    RECT rcClip = {-1, -1, -1, -1};
    OLEINPLACEFRAMEINFO frameInfo;
    std::memset(&frameInfo, 0xcc, sizeof(frameInfo));
    frameInfo.cb = sizeof(frameInfo);
    ASSERT_EQ(S_OK, spSite->GetWindowContext(&pFrame, &pDoc, &rcPos, &rcClip, &frameInfo));
    const RECT rcClient = {0, 0, kWidth, kHeight};
    EXPECT_TRUE(EqualRect(&rcClient, &rcPos));
    EXPECT_TRUE(EqualRect(&rcClient, &rcClip));
    EXPECT_EQ(owner.hWnd, frameInfo.hwndFrame);
    EXPECT_EQ(nullptr, pDoc);
    ASSERT_NE(nullptr, pFrame);
    EXPECT_TRUE(IsSameComObject(pFrame, Site()));
    pFrame->Release();
}

TEST_F(BrowserHostOwnerTest, OwnerWithoutAWindowGetsNoActivation)
{
    owner.hWnd = nullptr;
    ComPtr<IOleInPlaceSite> spSite = Query<IOleInPlaceSite>(Site());
    HWND hWnd = kGarbageWindow;
    EXPECT_EQ(E_FAIL, spSite->GetWindow(&hWnd));
    EXPECT_EQ(nullptr, hWnd);
    EXPECT_EQ(S_FALSE, spSite->CanInPlaceActivate());
}

TEST_F(BrowserHostOwnerTest, HostInfoCarriesTheOwnersFlagsAsTheyAreNow)
{
    const DWORD flags[] = {0, DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO,
                           DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_DISABLE_HELP_MENU |
                               DOCHOSTUIFLAG_THEME};
    ComPtr<IDocHostUIHandler> spHandler = Query<IDocHostUIHandler>(Site());
    for (DWORD dwFlags : flags)
    {
        SCOPED_TRACE(dwFlags);
        owner.dwFlags = dwFlags;
        DOCHOSTUIINFO info;
        std::memset(&info, 0xcc, sizeof(info));
        info.cbSize = sizeof(info);
        EXPECT_EQ(S_OK, spHandler->GetHostInfo(&info));
        EXPECT_EQ(dwFlags, info.dwFlags);
        EXPECT_EQ(static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT), info.dwDoubleClick);
    }
    EXPECT_EQ(E_POINTER, spHandler->GetHostInfo(nullptr));
}

TEST_F(BrowserHostOwnerTest, HostInfoWritesOnlyWhatCbSizeCovers)
{
    struct Case
    {
        const char* name;
        ULONG cbSize;
        bool bStrings; // the host's style sheet and namespace fit
    };
    const Case cases[] = {
        {"the whole structure", sizeof(DOCHOSTUIINFO), true},
        {"the structure without its strings", offsetof(DOCHOSTUIINFO, pchHostCss), false},
    };
    ComPtr<IDocHostUIHandler> spHandler = Query<IDocHostUIHandler>(Site());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DOCHOSTUIINFO info;
        std::memset(&info, 0xcc, sizeof(info));
        info.cbSize = c.cbSize;
        OLECHAR* const pUntouched = info.pchHostCss;
        EXPECT_EQ(S_OK, spHandler->GetHostInfo(&info));
        EXPECT_EQ(c.cbSize, info.cbSize);
        EXPECT_EQ(owner.dwFlags, info.dwFlags);
        EXPECT_EQ(c.bStrings ? nullptr : pUntouched, info.pchHostCss);
        EXPECT_EQ(c.bStrings ? nullptr : pUntouched, info.pchHostNS);
    }
}

TEST_F(BrowserHostOwnerTest, ControlsEventsReachTheOwnerAsSent)
{
    const DISPID dispids[] = {DISPID_BEFORENAVIGATE2, DISPID_NAVIGATECOMPLETE2,
                              DISPID_DOCUMENTCOMPLETE, DISPID_TITLECHANGE, DISPID_NAVIGATEERROR};
    VARIANT arg;
    V_VT(&arg) = VT_I4;
    V_I4(&arg) = 7;
    DISPPARAMS params[ARRAYSIZE(dispids)];
    for (DISPPARAMS& p : params)
        p = {&arg, nullptr, 1, 0};

    IDispatch* pSink = host->GetBrowserEventSink();
    for (size_t i = 0; i < ARRAYSIZE(dispids); ++i)
        EXPECT_EQ(S_OK, Fire(pSink, dispids[i], &params[i]));

    ASSERT_EQ(ARRAYSIZE(dispids), owner.events.size());
    for (size_t i = 0; i < ARRAYSIZE(dispids); ++i)
    {
        SCOPED_TRACE(dispids[i]);
        EXPECT_EQ(dispids[i], owner.events[i].dispid);
        EXPECT_EQ(&params[i], owner.events[i].pParams);
    }
}

TEST_F(BrowserHostOwnerTest, DetachedSiteReachesTheOwnerNoMore)
{
    host->Detach();
    DISPPARAMS noArgs = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(S_OK, Fire(host->GetBrowserEventSink(), DISPID_DOCUMENTCOMPLETE, &noArgs));
    EXPECT_TRUE(owner.events.empty());

    ComPtr<IOleInPlaceSite> spSite = Query<IOleInPlaceSite>(Site());
    HWND hWnd = kGarbageWindow;
    EXPECT_EQ(E_FAIL, spSite->GetWindow(&hWnd));
    EXPECT_EQ(nullptr, hWnd);
    EXPECT_EQ(S_FALSE, spSite->CanInPlaceActivate());
    DOCHOSTUIINFO info;
    std::memset(&info, 0xcc, sizeof(info));
    info.cbSize = sizeof(info);
    EXPECT_EQ(S_OK, Query<IDocHostUIHandler>(Site())->GetHostInfo(&info));
    EXPECT_EQ(0u, info.dwFlags);
}

// As the dialog's teardown does inside an event: the control lets the sink go
// (Unadvise), the owner detaches the site and drops its own reference.
TEST_F(BrowserHostOwnerTest, OwnerMayLetTheSiteGoWhileItHandlesAnEvent)
{
    IDispatch* pSink = host->GetBrowserEventSink();
    EXPECT_EQ(2u, pSink->AddRef()); // the control's, as Advise takes it
    ULONG cAfterUnadvise = 0;
    ULONG cAfterOwner = 0;
    owner.onEvent = [&]
    {
        cAfterUnadvise = pSink->Release();
        host->Detach();
        cAfterOwner = host->Release();
        host = nullptr;
    };
    DISPPARAMS noArgs = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(S_OK, Fire(pSink, DISPID_DOCUMENTCOMPLETE, &noArgs));
    EXPECT_EQ(2u, cAfterUnadvise);
    EXPECT_EQ(1u, cAfterOwner) << "the site would die inside its own Invoke";
    EXPECT_EQ(1u, owner.events.size());
}

TEST_F(BrowserHostOwnerTest, OneCountForTheSiteItsSinkAndItsSecurityManager)
{
    IOleInPlaceSite* pSite = nullptr;
    ASSERT_EQ(S_OK, host->QueryInterface(IID_PPV_ARGS(&pSite)));
    IDispatch* pSink = host->GetBrowserEventSink();
    EXPECT_EQ(3u, pSink->AddRef());
    IInternetSecurityManager* pManager = nullptr;
    ASSERT_EQ(S_OK, Query<IServiceProvider>(Site())->QueryService(SID_SInternetSecurityManager,
                                                                  IID_PPV_ARGS(&pManager)));
    ASSERT_NE(nullptr, pManager);
    EXPECT_EQ(5u, pManager->AddRef());
    EXPECT_EQ(4u, pManager->Release());
    EXPECT_EQ(3u, pManager->Release());
    EXPECT_EQ(2u, pSink->Release());
    EXPECT_EQ(1u, pSite->Release());
}

// Wine's web browser control in a site whose owner is no dialog: what the
// control needs of its owner, the site gives it.
TEST_F(BrowserHostOwnerTest, RealControlActivatesInTheOwnersWindowAndReachesItsOwner)
{
    struct OleForControls
    {
        HRESULT hr = AfxOleInitForControls();
        ~OleForControls() { AfxOleTermForControls(); }
    } ole;
    ASSERT_EQ(S_OK, ole.hr);
    {
        IOleClientSite* pSite = host;
        ComPtr<IOleObject> spObject;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(spObject.Receive())));
        ComPtr<IConnectionPointContainer> spContainer;
        ComPtr<IOleWindow> spControlWindow;
        ComPtr<IOleInPlaceObject> spInPlace;
        ComPtr<IWebBrowser2> spBrowser;
        ASSERT_EQ(S_OK, spObject.QueryTo(spContainer));
        ASSERT_EQ(S_OK, spObject.QueryTo(spControlWindow));
        ASSERT_EQ(S_OK, spObject.QueryTo(spInPlace));
        ASSERT_EQ(S_OK, spObject.QueryTo(spBrowser));

        ASSERT_EQ(S_OK, spObject->SetClientSite(pSite));
        ComPtr<IConnectionPoint> spPoint;
        ASSERT_EQ(S_OK,
                  spContainer->FindConnectionPoint(DIID_DWebBrowserEvents2, spPoint.Receive()));
        DWORD dwCookie = 0;
        ASSERT_EQ(S_OK, spPoint->Advise(host->GetBrowserEventSink(), &dwCookie));

        RECT rcClient = {0, 0, kWidth, kHeight};
        EXPECT_EQ(S_OK, spObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, pSite, 0, owner.hWnd,
                                         &rcClient));
        HWND hControl = nullptr;
        EXPECT_EQ(S_OK, spControlWindow->GetWindow(&hControl));
        EXPECT_TRUE(IsChild(owner.hWnd, hControl));

        // The control tells its sinks of the change before put_Visible returns.
        owner.events.clear();
        EXPECT_EQ(S_OK, spBrowser->put_Visible(VARIANT_FALSE));
        ASSERT_EQ(1u, owner.events.size());
        EXPECT_EQ(DISPID_ONVISIBLE, owner.events[0].dispid);

        // The dialog's teardown order.
        EXPECT_EQ(S_OK, spPoint->Unadvise(dwCookie));
        EXPECT_EQ(S_OK, spInPlace->InPlaceDeactivate());
        EXPECT_EQ(S_OK, spObject->Close(OLECLOSE_NOSAVE));
        EXPECT_EQ(S_OK, spObject->SetClientSite(nullptr));
    }
}
} // namespace
