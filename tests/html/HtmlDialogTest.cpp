// The HTML dialog layer: its browser site, what the site lets a page run, and
// the real control's events, with the notice run modally and Wine's own web
// browser control in it (see HtmlHarness.h for how the page is played).
#include "HtmlHarness.h"

#include "platform/WinApp.h"
#include "support/MessageBoxCatcher.h"
#include "support/WinePath.h"

#include <gtest/gtest.h>

#include <exdisp.h>
#include <exdispid.h>
#include <idispids.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <olectl.h>
#include <servprov.h>
#include <urlmon.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
// A DWebBrowserEvents2 event in the shape the control sends it (see the log of
// PageUrlNamesThePageOfTheResourceModule): arguments from the right, the
// dispatch by value, the URL by reference to a VARIANT.
HRESULT DeliverBrowserEvent(IDispatch* pSink, DISPID dispid, IDispatch* pDisp,
                            const wchar_t* pszUrl)
{
    ScopedBstr bstrUrl(pszUrl);
    VARIANT varUrl;
    VariantInit(&varUrl);
    V_VT(&varUrl) = VT_BSTR;
    V_BSTR(&varUrl) = bstrUrl.Get();
    VARIANT args[2];
    V_VT(&args[0]) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&args[0]) = &varUrl;
    V_VT(&args[1]) = VT_DISPATCH;
    V_DISPATCH(&args[1]) = pDisp;
    DISPPARAMS params = {args, nullptr, 2, 0};
    return pSink->Invoke(dispid, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                         nullptr, nullptr);
}

HRESULT DeliverTitleChange(IDispatch* pSink, const wchar_t* pszTitle)
{
    ScopedBstr bstrTitle(pszTitle);
    VARIANT arg;
    V_VT(&arg) = VT_BSTR;
    V_BSTR(&arg) = bstrTitle.Get();
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    return pSink->Invoke(DISPID_TITLECHANGE, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD,
                         &params, nullptr, nullptr, nullptr);
}

// Asks for an ambient property the way the control does: no arguments, the
// result in a VARIANT that the caller has emptied.
HRESULT GetAmbient(IDispatch* pAmbient, DISPID dispid, WORD wFlags, VARIANT* pResult)
{
    DISPPARAMS noArgs = {nullptr, nullptr, 0, 0};
    return pAmbient->Invoke(dispid, IID_NULL, LOCALE_SYSTEM_DEFAULT, wFlags, &noArgs, pResult,
                            nullptr, nullptr);
}

// What the site lets a page load: the images, videos and sounds that the
// control loads for a host without this ambient, and no script, no Java, no
// ActiveX control to download or run.
constexpr LONG kDownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS |
                                  DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS |
                                  DLCTL_NO_DLACTIVEXCTLS;

constexpr DWORD kUntouched = 0xdeadbeef;

// --- the real browser control

using HtmlHostTest = HtmlDialogTest;

TEST_F(HtmlHostTest, CoversTheClientAreaAndFollowsItsSize)
{
    HWND hBrowser = nullptr;
    RECT rcClient{}, rcBrowser{}, rcGrownClient{}, rcGrownBrowser{};
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            ComPtr<IOleWindow> spWindow;
            ASSERT_TRUE(SUCCEEDED(d.m_pBrowserApp.QueryTo(spWindow)));
            hBrowser = reinterpret_cast<HWND>(kGarbage);
            ASSERT_EQ(S_OK, spWindow->GetWindow(&hBrowser));
            ASSERT_TRUE(IsChild(d.m_hWnd, hBrowser));
            EXPECT_TRUE(IsWindowVisible(hBrowser));
            GetClientRect(d.m_hWnd, &rcClient);
            GetWindowRect(hBrowser, &rcBrowser);
            MapWindowPoints(nullptr, d.m_hWnd, reinterpret_cast<POINT*>(&rcBrowser), 2);

            RECT rcWindow;
            GetWindowRect(d.m_hWnd, &rcWindow);
            SetWindowPos(d.m_hWnd, nullptr, 0, 0, rcWindow.right - rcWindow.left + 60,
                         rcWindow.bottom - rcWindow.top + 40, SWP_NOMOVE | SWP_NOZORDER);
            GetClientRect(d.m_hWnd, &rcGrownClient);
            GetWindowRect(hBrowser, &rcGrownBrowser);
            MapWindowPoints(nullptr, d.m_hWnd, reinterpret_cast<POINT*>(&rcGrownBrowser), 2);
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_TRUE(dlg.bInitWindow);
    EXPECT_TRUE(dlg.bInitBrowser);
    ASSERT_NE(nullptr, hBrowser);
    EXPECT_FALSE(IsRectEmpty(&rcClient));
    EXPECT_TRUE(EqualRect(&rcClient, &rcBrowser))
        << "client " << rcClient.right << "x" << rcClient.bottom << ", browser at "
        << rcBrowser.left << "," << rcBrowser.top << " to " << rcBrowser.right << ","
        << rcBrowser.bottom;
    EXPECT_EQ(rcClient.right + 60, rcGrownClient.right);
    EXPECT_TRUE(EqualRect(&rcGrownClient, &rcGrownBrowser))
        << "after the resize the browser ends at " << rcGrownBrowser.right << ","
        << rcGrownBrowser.bottom;
    EXPECT_FALSE(IsWindow(hBrowser)) << "the control's window outlived the dialog";
}

TEST_F(HtmlHostTest, HostInfoAsksForNoBorderAndNoScrollBars)
{
    DOCHOSTUIINFO info;
    HRESULT hr = E_PENDING;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            ComPtr<IOleObject> spObject;
            ASSERT_TRUE(SUCCEEDED(d.m_pBrowserApp.QueryTo(spObject)));
            ComPtr<IOleClientSite> spSite;
            ASSERT_EQ(S_OK, spObject->GetClientSite(spSite.Receive()));
            ComPtr<IDocHostUIHandler> spHandler;
            ASSERT_TRUE(SUCCEEDED(spSite.QueryTo(spHandler)));
            memset(&info, 0xcc, sizeof(info));
            info.cbSize = sizeof(info);
            hr = spHandler->GetHostInfo(&info);
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(12u, info.dwFlags);
    EXPECT_EQ(static_cast<DWORD>(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO), info.dwFlags);
    EXPECT_EQ(static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT), info.dwDoubleClick);
    EXPECT_EQ(nullptr, info.pchHostCss);
    EXPECT_EQ(nullptr, info.pchHostNS);
    EXPECT_EQ(sizeof(info), info.cbSize);
}

// Each interface the site answers is checked by calls that only that
// interface's vtable answers this way.
TEST_F(HtmlHostTest, SiteAnswersEachInterfaceOfItsTable)
{
    NoticeUnderTest dlg(
        [](NoticeUnderTest& d)
        {
            ComPtr<IOleObject> spObject;
            ASSERT_TRUE(SUCCEEDED(d.m_pBrowserApp.QueryTo(spObject)));
            ComPtr<IOleClientSite> spSite;
            ASSERT_EQ(S_OK, spObject->GetClientSite(spSite.Receive()));
            ComPtr<IUnknown> spIdentity;
            ASSERT_TRUE(SUCCEEDED(spSite.QueryTo(spIdentity)));
            RECT rcClient;
            GetClientRect(d.m_hWnd, &rcClient);

            struct Case
            {
                const IID* piid;
                const char* name;
                std::function<void(IUnknown*)> probe;
            };
            const Case cases[] = {
                {&IID_IUnknown, "IUnknown", [&](IUnknown* p) { EXPECT_EQ(spIdentity.Get(), p); }},
                {&IID_IOleClientSite, "IOleClientSite",
                 [](IUnknown* p)
                 {
                     auto pSite = static_cast<IOleClientSite*>(p);
                     IOleContainer* pContainer = reinterpret_cast<IOleContainer*>(kGarbage);
                     EXPECT_EQ(E_NOINTERFACE, pSite->GetContainer(&pContainer));
                     EXPECT_EQ(nullptr, pContainer);
                     IMoniker* pMoniker = reinterpret_cast<IMoniker*>(kGarbage);
                     EXPECT_EQ(E_NOTIMPL, pSite->GetMoniker(OLEGETMONIKER_ONLYIFTHERE,
                                                            OLEWHICHMK_CONTAINER, &pMoniker));
                     EXPECT_EQ(nullptr, pMoniker);
                 }},
                {&IID_IOleWindow, "IOleWindow",
                 [&](IUnknown* p)
                 {
                     HWND hWnd = reinterpret_cast<HWND>(kGarbage);
                     EXPECT_EQ(S_OK, static_cast<IOleWindow*>(p)->GetWindow(&hWnd));
                     EXPECT_EQ(d.m_hWnd, hWnd);
                 }},
                {&IID_IOleInPlaceSite, "IOleInPlaceSite",
                 [&](IUnknown* p)
                 {
                     auto pSite = static_cast<IOleInPlaceSite*>(p);
                     EXPECT_EQ(S_OK, pSite->CanInPlaceActivate());
                     IOleInPlaceFrame* pFrame = reinterpret_cast<IOleInPlaceFrame*>(kGarbage);
                     IOleInPlaceUIWindow* pDoc = reinterpret_cast<IOleInPlaceUIWindow*>(kGarbage);
                     RECT rcPos = {-1, -1, -1, -1}, rcClip = {-1, -1, -1, -1};
                     OLEINPLACEFRAMEINFO frameInfo;
                     memset(&frameInfo, 0xcc, sizeof(frameInfo));
                     frameInfo.cb = sizeof(frameInfo);
                     ASSERT_EQ(S_OK, pSite->GetWindowContext(&pFrame, &pDoc, &rcPos, &rcClip,
                                                             &frameInfo));
                     EXPECT_EQ(nullptr, pDoc);
                     EXPECT_TRUE(EqualRect(&rcClient, &rcPos));
                     EXPECT_TRUE(EqualRect(&rcClient, &rcClip));
                     EXPECT_EQ(d.m_hWnd, frameInfo.hwndFrame);
                     EXPECT_FALSE(frameInfo.fMDIApp);
                     EXPECT_EQ(nullptr, frameInfo.haccel);
                     EXPECT_EQ(0u, frameInfo.cAccelEntries);
                     ASSERT_NE(nullptr, pFrame);
                     ASSERT_NE(reinterpret_cast<IOleInPlaceFrame*>(kGarbage), pFrame);
                     EXPECT_TRUE(IsSameComObject(pFrame, spIdentity.Get()));
                     pFrame->Release();
                 }},
                {&IID_IOleInPlaceUIWindow, "IOleInPlaceUIWindow",
                 [](IUnknown* p)
                 {
                     auto pWindow = static_cast<IOleInPlaceUIWindow*>(p);
                     RECT rcBorder = {1, 2, 3, 4};
                     EXPECT_EQ(INPLACE_E_NOTOOLSPACE, pWindow->GetBorder(&rcBorder));
                     EXPECT_TRUE(IsRectEmpty(&rcBorder));
                     const BORDERWIDTHS widths = {0, 20, 0, 0};
                     EXPECT_EQ(INPLACE_E_NOTOOLSPACE, pWindow->RequestBorderSpace(&widths));
                 }},
                {&IID_IOleInPlaceFrame, "IOleInPlaceFrame",
                 [&](IUnknown* p)
                 {
                     auto pFrame = static_cast<IOleInPlaceFrame*>(p);
                     HWND hWnd = reinterpret_cast<HWND>(kGarbage);
                     EXPECT_EQ(S_OK, pFrame->GetWindow(&hWnd));
                     EXPECT_EQ(d.m_hWnd, hWnd);
                     const BORDERWIDTHS widths = {0, 0, 0, 20};
                     EXPECT_EQ(INPLACE_E_NOTOOLSPACE, pFrame->SetBorderSpace(&widths));
                     EXPECT_EQ(E_NOTIMPL, pFrame->InsertMenus(nullptr, nullptr));
                     MSG msg = {};
                     EXPECT_EQ(S_FALSE, pFrame->TranslateAccelerator(&msg, 0));
                 }},
                {&IID_IDocHostUIHandler, "IDocHostUIHandler",
                 [](IUnknown* p)
                 {
                     auto pHandler = static_cast<IDocHostUIHandler*>(p);
                     DOCHOSTUIINFO info;
                     memset(&info, 0xcc, sizeof(info));
                     info.cbSize = sizeof(info);
                     EXPECT_EQ(S_OK, pHandler->GetHostInfo(&info));
                     EXPECT_EQ(12u, info.dwFlags);
                     IDispatch* pExternal = reinterpret_cast<IDispatch*>(kGarbage);
                     EXPECT_EQ(S_FALSE, pHandler->GetExternal(&pExternal));
                     EXPECT_EQ(nullptr, pExternal);
                 }},
                {&IID_IDispatch, "IDispatch",
                 [](IUnknown* p)
                 {
                     auto pAmbient = static_cast<IDispatch*>(p);
                     UINT cTypeInfo = 77;
                     EXPECT_EQ(S_OK, pAmbient->GetTypeInfoCount(&cTypeInfo));
                     EXPECT_EQ(0u, cTypeInfo);
                     ScopedVariant var;
                     EXPECT_EQ(S_OK, GetAmbient(pAmbient, DISPID_AMBIENT_DLCONTROL,
                                                DISPATCH_PROPERTYGET, var.Get()));
                     EXPECT_EQ(VT_I4, V_VT(var.Get()));
                 }},
                {&IID_IServiceProvider, "IServiceProvider",
                 [](IUnknown* p)
                 {
                     ComPtr<IInternetSecurityManager> spManager;
                     EXPECT_EQ(S_OK, static_cast<IServiceProvider*>(p)->QueryService(
                                         SID_SInternetSecurityManager, IID_IInternetSecurityManager,
                                         reinterpret_cast<void**>(spManager.Receive())));
                     ASSERT_TRUE(spManager);
                     DWORD dwPolicy = kUntouched;
                     EXPECT_EQ(S_FALSE, spManager->ProcessUrlAction(
                                            L"res://kestrel.exe/104", URLACTION_SCRIPT_RUN,
                                            reinterpret_cast<BYTE*>(&dwPolicy), sizeof(dwPolicy),
                                            nullptr, 0, PUAF_DEFAULT, 0));
                     EXPECT_EQ(static_cast<DWORD>(URLPOLICY_DISALLOW), dwPolicy);
                 }},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                void* pv = kGarbage;
                ASSERT_EQ(S_OK, spSite->QueryInterface(*c.piid, &pv));
                ASSERT_NE(nullptr, pv);
                auto pUnk = static_cast<IUnknown*>(pv);
                EXPECT_TRUE(IsSameComObject(pUnk, spIdentity.Get()));
                c.probe(pUnk);
                pUnk->Release();
            }

            // Interfaces the site leaves to the control's defaults.
            const IID* refused[] = {&IID_IOleControlSite,         &IID_IOleCommandTarget,
                                    &IID_IOleInPlaceSiteEx,       &IID_IOleContainer,
                                    &DIID_DWebBrowserEvents2,     &__uuidof(HTMLDocumentEvents),
                                    &IID_IInternetSecurityManager};
            for (const IID* piid : refused)
            {
                void* pv = kGarbage;
                EXPECT_EQ(E_NOINTERFACE, spSite->QueryInterface(*piid, &pv));
                EXPECT_EQ(nullptr, pv);
            }
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
}

TEST_F(HtmlHostTest, SiteAndSinksAreLetGoWhenTheDialogEnds)
{
    IOleClientSite* pSite = nullptr;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            ComPtr<IOleObject> spObject;
            ASSERT_TRUE(SUCCEEDED(d.m_pBrowserApp.QueryTo(spObject)));
            ASSERT_EQ(S_OK, spObject->GetClientSite(&pSite));
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    ASSERT_NE(nullptr, pSite);
    // The control and the dialog have let the site go: this reference is the last.
    EXPECT_EQ(0u, pSite->Release());
    EXPECT_FALSE(dlg.m_pBrowserApp);
    EXPECT_EQ(0, dlg.log.refs) << "the control still holds the test's own sink";
    EXPECT_EQ(1u, dlg.DocumentSink()->AddRef());
    EXPECT_EQ(0u, dlg.DocumentSink()->Release());
}

// The teardown on a recording stand-in of the control (see RecordingBrowser):
// events off, deactivated, closed, and only then the site taken away, after
// which nothing holds the site any more.
TEST_F(HtmlHostTest, TeardownEndsWithTheSiteTakenAwayAndLetGo)
{
    auto pControl = new RecordingBrowser();
    IOleClientSite* pSite = nullptr;
    size_t nCallsWhileRunning = 0;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest&)
        {
            pSite = pControl->Site();
            if (pSite != nullptr)
                pSite->AddRef();
            nCallsWhileRunning = pControl->calls.size();
        });
    dlg.createControl = [&](IOleObject** pp)
    {
        *pp = pControl;
        pControl->AddRef();
        return S_OK;
    };
    EXPECT_EQ(kStillRunning, dlg.Run());
    ASSERT_NE(nullptr, pSite) << "the control never got its site";
    const std::vector<std::string> started(pControl->calls.begin(),
                                           pControl->calls.begin() + nCallsWhileRunning);
    ASSERT_FALSE(started.empty());
    EXPECT_EQ("SetClientSite(site)", started.front());
    EXPECT_NE(started.end(), std::find(started.begin(), started.end(), "Advise"));
    const std::vector<std::string> teardown(pControl->calls.begin() + nCallsWhileRunning,
                                            pControl->calls.end());
    EXPECT_EQ(
        (std::vector<std::string>{"Unadvise", "InPlaceDeactivate", "Close", "SetClientSite(null)"}),
        teardown);
    EXPECT_EQ(nullptr, pControl->Site());
    EXPECT_FALSE(pControl->Events()->sink) << "the control still holds the dialog's sink";
    EXPECT_EQ(0u, pSite->Release()) << "the site outlived the dialog";
    EXPECT_EQ(0u, pControl->Release()) << "the dialog still holds the control";
}

// Wine's control binds the page's URL and, having no HTML engine, fails to
// make the document (its NavigateError, INET_E_CANNOT_INSTANTIATE_OBJECT here).
// A page number that the module lacks fails earlier, with another status: so
// the URL really names the page resource.
TEST_F(HtmlHostTest, PageUrlNamesThePageOfTheResourceModule)
{
    wchar_t szModule[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameW(AfxGetResourceHandle(), szModule, MAX_PATH));

    NoticeUnderTest dlg;
    EXPECT_EQ(kStillRunning, dlg.Run());
    std::printf("the control's events for page 104: %s\n", dlg.log.Describe().c_str());
    RecordProperty("page_104_events", dlg.log.Describe());
    const BrowserEvent* pBefore = dlg.log.Find(DISPID_BEFORENAVIGATE2);
    ASSERT_NE(nullptr, pBefore);
    EXPECT_EQ(std::wstring(L"res://") + szModule + L"/104", pBefore->url);

    NoticeUnderTest missing;
    missing.m_nHtmlResID = 999;
    EXPECT_EQ(kStillRunning, missing.Run());
    std::printf("the control's events for page 999: %s\n", missing.log.Describe().c_str());
    const BrowserEvent* pMissing = missing.log.Find(DISPID_NAVIGATEERROR);
    ASSERT_NE(nullptr, pMissing) << "a page the module lacks navigated";
    EXPECT_EQ(std::wstring(L"res://") + szModule + L"/999", pMissing->url);

    const BrowserEvent* pError = dlg.log.Find(DISPID_NAVIGATEERROR);
    if (pError != nullptr)
    {
        EXPECT_NE(pMissing->status, pError->status) << "page 104 was not found either";
    }
}

// Pumps this thread's messages until the control has ended the navigation it
// started, with an error or with a document; false when nothing came in 30 s.
bool WaitForNavigationEnd(const BrowserEventLog& log)
{
    const DWORD start = GetTickCount();
    while (log.Find(DISPID_NAVIGATEERROR) == nullptr &&
           log.Find(DISPID_NAVIGATECOMPLETE2) == nullptr)
    {
        if (GetTickCount() - start > 30000)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

// A copy of a module that holds template 102 and page 104 (the test language
// library), in a folder of the given name under the temporary folder, loaded
// as code (it has none) so that the system can name its file.
class ModuleInFolder
{
public:
    explicit ModuleInFolder(const std::wstring& folderName)
    {
        wchar_t szTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        m_root = std::wstring(szTemp) + L"kestrel-html-" + std::to_wstring(GetCurrentProcessId());
        m_folder = m_root + L"\\" + folderName;
        m_path = m_folder + L"\\kestrelENU.dll";
        CreateDirectoryW(m_root.c_str(), nullptr);
        if (!CreateDirectoryW(m_folder.c_str(), nullptr) ||
            !CopyFileW(WinePath(KESTREL_SAT_CAPTION).c_str(), m_path.c_str(), FALSE))
        {
            ADD_FAILURE() << "can't copy the library (" << GetLastError() << ")";
            return;
        }
        m_hModule = LoadLibraryW(m_path.c_str());
        if (m_hModule == nullptr)
            ADD_FAILURE() << "LoadLibraryW failed (" << GetLastError() << ")";
    }
    ~ModuleInFolder()
    {
        if (m_hModule != nullptr)
            FreeLibrary(m_hModule);
        DeleteFileW(m_path.c_str());
        RemoveDirectoryW(m_folder.c_str());
        RemoveDirectoryW(m_root.c_str());
    }
    ModuleInFolder(const ModuleInFolder&) = delete;
    ModuleInFolder& operator=(const ModuleInFolder&) = delete;

    HMODULE Get() const { return m_hModule; }
    // The file as the system names the loaded module.
    std::wstring FileName() const
    {
        wchar_t sz[MAX_PATH] = L"";
        GetModuleFileNameW(m_hModule, sz, MAX_PATH);
        return sz;
    }

private:
    std::wstring m_root, m_folder, m_path;
    HMODULE m_hModule = nullptr;
};

// The res: protocol percent-decodes the module's path in the page's address,
// and '#' or '?' would end the path there: the address holds those escaped.
// That it names the module is shown by Wine's control itself: the protocol
// reads page 104 from the module's file, and only then does the binding fail,
// for want of an HTML engine, with INET_E_CANNOT_INSTANTIATE_OBJECT; an
// address whose path names no file fails earlier, with another status.
TEST_F(HtmlHostTest, PageUrlEscapesTheModulePathForTheResProtocol)
{
    struct
    {
        const char* what;
        const wchar_t* folder;
        const wchar_t* inUrl; // the folder as the address has it
    } const cases[] = {
        {"plain", L"kestrel", L"kestrel"},
        {"a space", L"k x", L"k x"},
        {"an escape's look-alike", L"k%20x", L"k%2520x"},
        {"an escaped percent's look-alike", L"100%25", L"100%2525"},
        {"a lone percent", L"50%", L"50%25"},
        {"a hash", L"a#b", L"a%23b"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ModuleInFolder module(c.folder);
        ASSERT_NE(nullptr, module.Get());
        const std::wstring strFile = module.FileName();
        const size_t nFolder = strFile.find(std::wstring(L"\\") + c.folder + L"\\");
        ASSERT_NE(std::wstring::npos, nFolder) << Narrow(strFile);
        const std::wstring strExpected = L"res://" + strFile.substr(0, nFolder + 1) + c.inUrl +
                                         strFile.substr(nFolder + 1 + wcslen(c.folder)) + L"/104";

        AfxSetResourceHandle(module.Get());
        bool bEnded = false;
        NoticeUnderTest dlg([&](NoticeUnderTest& d) { bEnded = WaitForNavigationEnd(d.log); });
        const INT_PTR nResult = dlg.Run();
        AfxSetResourceHandle(AfxGetInstanceHandle());
        EXPECT_EQ(kStillRunning, nResult);
        ASSERT_TRUE(bEnded) << "the navigation didn't end: " << dlg.log.Describe();

        const BrowserEvent* pBefore = dlg.log.Find(DISPID_BEFORENAVIGATE2);
        ASSERT_NE(nullptr, pBefore);
        EXPECT_EQ(strExpected, pBefore->url);
        const BrowserEvent* pError = dlg.log.Find(DISPID_NAVIGATEERROR);
        ASSERT_NE(nullptr, pError) << dlg.log.Describe();
        EXPECT_EQ(INET_E_CANNOT_INSTANTIATE_OBJECT, pError->status)
            << "page 104 was not read from " << Narrow(strFile) << ": " << dlg.log.Describe();
    }
}

TEST_F(HtmlHostTest, CaptionStaysTheTemplates)
{
    std::wstring strRunning;
    NoticeUnderTest dlg([&](NoticeUnderTest& d) { strRunning = WindowText(d.m_hWnd); });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_FALSE(dlg.strInitCaption.empty());
    EXPECT_EQ(dlg.strInitCaption, strRunning);
}

TEST_F(HtmlHostTest, ControlThatIsNoWebBrowserEndsTheRun)
{
    auto pControl = new FakeOleObject();
    NoticeUnderTest dlg;
    dlg.createControl = [&](IOleObject** pp)
    {
        *pp = pControl;
        pControl->AddRef();
        return S_OK;
    };
    EXPECT_EQ(-1, dlg.Run());
    EXPECT_FALSE(dlg.bInitWindow);
    EXPECT_FALSE(dlg.bInitBrowser);
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_EQ(1, pControl->nClose);
    EXPECT_EQ(0, pControl->nSetClientSite);
    EXPECT_EQ(0, pControl->nDoVerb);
    EXPECT_EQ(0u, pControl->Release());
}

TEST_F(HtmlHostTest, ControlThatCannotBeMadeEndsTheRun)
{
    NoticeUnderTest dlg;
    dlg.createControl = [](IOleObject** pp)
    {
        *pp = nullptr;
        return REGDB_E_CLASSNOTREG;
    };
    EXPECT_EQ(-1, dlg.Run());
    EXPECT_FALSE(dlg.bInitWindow);
    EXPECT_EQ(nullptr, dlg.m_hWnd);
}

// --- what the site lets a page run
//
// Wine's HTML engine add-on is not installed on these machines, so its control
// makes no document: no page here could show a script or a control being
// refused. These tests ask the site, as the real control holds it, what the
// control and its documents would ask: the download-control ambient and the
// security manager that the site serves.

using HtmlLockdownTest = HtmlDialogTest;

// The site that the real control holds, with a reference of the caller's own.
HRESULT GetSite(NoticeUnderTest& d, IOleClientSite** ppSite)
{
    ComPtr<IOleObject> spObject;
    const HRESULT hr = d.m_pBrowserApp.QueryTo(spObject);
    if (FAILED(hr))
        return hr;
    return spObject->GetClientSite(ppSite);
}

HRESULT GetSecurityManager(IUnknown* pSite, IInternetSecurityManager** ppManager)
{
    ComPtr<IServiceProvider> spServices;
    const HRESULT hr =
        pSite->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(spServices.Receive()));
    if (FAILED(hr))
        return hr;
    return spServices->QueryService(SID_SInternetSecurityManager, IID_IInternetSecurityManager,
                                    reinterpret_cast<void**>(ppManager));
}

TEST_F(HtmlLockdownTest, AmbientDownloadControlLetsNoScriptJavaOrControlIn)
{
    struct Case
    {
        const char* name;
        DISPID dispid;
        WORD wFlags;
        HRESULT hr; // S_OK: the download control comes back
    };
    const Case cases[] = {
        {"download control", DISPID_AMBIENT_DLCONTROL, DISPATCH_PROPERTYGET, S_OK},
        {"download control, asked both ways", DISPID_AMBIENT_DLCONTROL,
         DISPATCH_PROPERTYGET | DISPATCH_METHOD, S_OK},
        {"download control set", DISPID_AMBIENT_DLCONTROL, DISPATCH_PROPERTYPUT,
         DISP_E_MEMBERNOTFOUND},
        {"download control called", DISPID_AMBIENT_DLCONTROL, DISPATCH_METHOD,
         DISP_E_MEMBERNOTFOUND},
        // What Wine's control asks when it gets its site.
        {"silent", DISPID_AMBIENT_SILENT, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND},
        {"offline", DISPID_AMBIENT_OFFLINEIFNOTCONNECTED, DISPATCH_PROPERTYGET,
         DISP_E_MEMBERNOTFOUND},
        {"user agent", DISPID_AMBIENT_USERAGENT, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND},
        {"user mode", DISPID_AMBIENT_USERMODE, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND},
        {"no ambient", 0, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND},
        {"unknown", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND},
    };
    IOleClientSite* pSite = nullptr;
    HRESULT hrNoResult = E_PENDING;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            ASSERT_EQ(S_OK, GetSite(d, &pSite));
            ComPtr<IDispatch> spAmbient;
            ASSERT_EQ(S_OK, pSite->QueryInterface(IID_IDispatch,
                                                  reinterpret_cast<void**>(spAmbient.Receive())));
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                ScopedVariant var;
                EXPECT_EQ(c.hr, GetAmbient(spAmbient.Get(), c.dispid, c.wFlags, var.Get()));
                if (c.hr == S_OK)
                {
                    EXPECT_EQ(VT_I4, V_VT(var.Get()));
                    EXPECT_EQ(kDownloadControl, V_I4(var.Get()));
                }
                else
                {
                    EXPECT_EQ(VT_EMPTY, V_VT(var.Get())) << "the control's default was replaced";
                }
            }
            hrNoResult = GetAmbient(spAmbient.Get(), DISPID_AMBIENT_DLCONTROL, DISPATCH_PROPERTYGET,
                                    nullptr);
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    ASSERT_NE(nullptr, pSite);
    EXPECT_EQ(E_POINTER, hrNoResult);

    // The dialog has let the site go; whatever the control still asks during
    // its own teardown gets the same answer.
    ComPtr<IDispatch> spAmbient;
    ASSERT_EQ(S_OK,
              pSite->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(spAmbient.Receive())));
    ScopedVariant var;
    EXPECT_EQ(S_OK, GetAmbient(spAmbient.Get(), DISPID_AMBIENT_DLCONTROL, DISPATCH_PROPERTYGET,
                               var.Get()));
    EXPECT_EQ(kDownloadControl, V_I4(var.Get()));
    spAmbient.Reset();
    EXPECT_EQ(0u, pSite->Release());
}

TEST_F(HtmlLockdownTest, SecurityManagerRefusesScriptAndControlsAndLeavesTheRestToTheZones)
{
    struct Case
    {
        const char* name;
        DWORD dwAction;
        bool bRefused; // else the system's default security manager decides
    };
    const Case cases[] = {
        {"script", URLACTION_SCRIPT_RUN, true},
        {"Java from script", URLACTION_SCRIPT_JAVA_USE, true},
        {"safe controls from script", URLACTION_SCRIPT_SAFE_ACTIVEX, true},
        {"script safety override", URLACTION_SCRIPT_OVERRIDE_SAFETY, true},
        {"cross-domain data (a script action)", URLACTION_CROSS_DOMAIN_DATA, true},
        {"last script action", URLACTION_SCRIPT_MAX, true},
        {"ActiveX control", URLACTION_ACTIVEX_RUN, true},
        {"object safety override", URLACTION_ACTIVEX_OVERRIDE_OBJECT_SAFETY, true},
        {"control without object safety", URLACTION_ACTIVEX_CONFIRM_NOOBJECTSAFETY, true},
        {"scriptlet", URLACTION_ACTIVEX_SCRIPTLET_RUN, true},
        {"last ActiveX action", URLACTION_ACTIVEX_MAX, true},
        {"signed control download", URLACTION_DOWNLOAD_SIGNED_ACTIVEX, true},
        {"unsigned control download", URLACTION_DOWNLOAD_UNSIGNED_ACTIVEX, true},
        {"Java applet", URLACTION_HTML_JAVA_RUN, true},
        {"first download action", URLACTION_DOWNLOAD_MIN, false},
        {"just below the ActiveX actions", URLACTION_DOWNLOAD_MAX, false},
        {"just above the script actions", URLACTION_HTML_MIN, false},
        {"form submission", URLACTION_HTML_SUBMIT_FORMS, false},
        {"meta refresh", URLACTION_HTML_META_REFRESH, false},
        {"sub-frame navigation", URLACTION_HTML_SUBFRAME_NAVIGATE, false},
        {"file download", URLACTION_SHELL_FILE_DOWNLOAD, false},
        {"credentials", URLACTION_CREDENTIALS_USE, false},
        {"cookies", URLACTION_COOKIES, false},
        // Its policies are no allow or disallow; the ambient keeps Java out.
        {"Java permissions", URLACTION_JAVA_PERMISSIONS, false},
        {"no action", 0, false},
    };
    // The refusal is the same wherever the page came from.
    const wchar_t* urls[] = {L"res://C:\\setup\\kestrelENU.dll/104", L"http://example.invalid/",
                             nullptr};
    IOleClientSite* pSite = nullptr;
    NoticeUnderTest dlg([&](NoticeUnderTest& d) { ASSERT_EQ(S_OK, GetSite(d, &pSite)); });
    EXPECT_EQ(kStillRunning, dlg.Run());
    ASSERT_NE(nullptr, pSite);
    {
        // Asked after the dialog has let the site go: the answers stay.
        ComPtr<IInternetSecurityManager> spManager;
        ASSERT_EQ(S_OK, GetSecurityManager(pSite, spManager.Receive()));
        ASSERT_TRUE(spManager);
        for (const wchar_t* pszUrl : urls)
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.name) + " for " +
                             (pszUrl != nullptr ? Narrow(pszUrl) : "no URL"));
                DWORD dwPolicy = kUntouched;
                EXPECT_EQ(c.bRefused ? S_FALSE : INET_E_DEFAULT_ACTION,
                          spManager->ProcessUrlAction(
                              pszUrl, c.dwAction, reinterpret_cast<BYTE*>(&dwPolicy),
                              sizeof(dwPolicy), nullptr, 0, PUAF_DEFAULT, 0));
                EXPECT_EQ(c.bRefused ? static_cast<DWORD>(URLPOLICY_DISALLOW) : kUntouched,
                          dwPolicy);
            }
        }

        // A caller without room for the policy is still refused.
        BYTE policy[sizeof(DWORD)] = {0x11, 0x22, 0x33, 0x44};
        EXPECT_EQ(S_FALSE,
                  spManager->ProcessUrlAction(urls[0], URLACTION_SCRIPT_RUN, policy,
                                              sizeof(DWORD) - 1, nullptr, 0, PUAF_DEFAULT, 0));
        EXPECT_EQ(0x44, policy[3]) << "wrote past the caller's buffer";
        EXPECT_EQ(S_FALSE, spManager->ProcessUrlAction(urls[0], URLACTION_ACTIVEX_RUN, nullptr,
                                                       sizeof(DWORD), nullptr, 0, PUAF_NOUI, 0));

        // Everything else is the default manager's.
        DWORD dwZone = kUntouched;
        EXPECT_EQ(INET_E_DEFAULT_ACTION, spManager->MapUrlToZone(urls[0], &dwZone, 0));
        BYTE id[64];
        DWORD cbId = sizeof(id);
        EXPECT_EQ(INET_E_DEFAULT_ACTION, spManager->GetSecurityId(urls[0], id, &cbId, 0));
        BYTE* pCustom = reinterpret_cast<BYTE*>(kGarbage);
        DWORD cbCustom = kUntouched;
        EXPECT_EQ(INET_E_DEFAULT_ACTION, spManager->QueryCustomPolicy(urls[0], GUID_NULL, &pCustom,
                                                                      &cbCustom, nullptr, 0, 0));
        EXPECT_EQ(nullptr, pCustom);
        EXPECT_EQ(0u, cbCustom);
        EXPECT_EQ(INET_E_DEFAULT_ACTION, spManager->SetSecuritySite(nullptr));
        IInternetSecurityMgrSite* pSecuritySite =
            reinterpret_cast<IInternetSecurityMgrSite*>(kGarbage);
        EXPECT_EQ(INET_E_DEFAULT_ACTION, spManager->GetSecuritySite(&pSecuritySite));
        EXPECT_EQ(nullptr, pSecuritySite);
        EXPECT_EQ(
            INET_E_DEFAULT_ACTION,
            spManager->SetZoneMapping(URLZONE_TRUSTED, L"http://example.invalid", SZM_CREATE));
        IEnumString* pMappings = reinterpret_cast<IEnumString*>(kGarbage);
        EXPECT_EQ(INET_E_DEFAULT_ACTION,
                  spManager->GetZoneMappings(URLZONE_TRUSTED, &pMappings, 0));
        EXPECT_EQ(nullptr, pMappings);
    }
    EXPECT_EQ(0u, pSite->Release()) << "the security manager kept the site";
}

TEST_F(HtmlLockdownTest, SiteServesOnlyTheSecurityManagerWhichSharesItsCount)
{
    NoticeUnderTest dlg(
        [](NoticeUnderTest& d)
        {
            ComPtr<IOleClientSite> spSite;
            ASSERT_EQ(S_OK, GetSite(d, spSite.Receive()));
            ComPtr<IServiceProvider> spServices;
            ASSERT_TRUE(SUCCEEDED(spSite.QueryTo(spServices)));
            ComPtr<IInternetSecurityManager> spManager;
            ASSERT_EQ(S_OK, GetSecurityManager(spSite.Get(), spManager.Receive()));
            ASSERT_TRUE(spManager);

            // The manager is an identity of its own: no interface of the site.
            ComPtr<IUnknown> spIdentity;
            ASSERT_TRUE(SUCCEEDED(spManager.QueryTo(spIdentity)));
            EXPECT_EQ(static_cast<IUnknown*>(spManager.Get()), spIdentity.Get());
            EXPECT_FALSE(IsSameComObject(spManager.Get(), spSite.Get()));
            for (const IID* piid : {&IID_IOleClientSite, &IID_IServiceProvider, &IID_IDispatch,
                                    &IID_IInternetZoneManager, &IID_IInternetHostSecurityManager})
            {
                void* pv = kGarbage;
                EXPECT_EQ(E_NOINTERFACE, spManager->QueryInterface(*piid, &pv));
                EXPECT_EQ(nullptr, pv);
            }

            // Asked for as IUnknown, the service is the same manager.
            void* pv = kGarbage;
            ASSERT_EQ(S_OK,
                      spServices->QueryService(SID_SInternetSecurityManager, IID_IUnknown, &pv));
            EXPECT_EQ(static_cast<IUnknown*>(spManager.Get()), pv);
            static_cast<IUnknown*>(pv)->Release();

            // No other service, and none of the site's interfaces passed off as one.
            struct Case
            {
                const char* name;
                const GUID* pguidService;
                const IID* piid;
            };
            const Case refused[] = {
                {"manager as another interface", &SID_SInternetSecurityManager,
                 &IID_IInternetZoneManager},
                {"site's interface from the manager's service", &SID_SInternetSecurityManager,
                 &IID_IOleClientSite},
                {"host security manager", &SID_SInternetHostSecurityManager,
                 &IID_IInternetHostSecurityManager},
                {"the site as a service", &IID_IOleClientSite, &IID_IOleClientSite},
                {"the ambients as a service", &IID_IDispatch, &IID_IDispatch},
                {"no service", &GUID_NULL, &IID_IUnknown},
            };
            for (const Case& c : refused)
            {
                SCOPED_TRACE(c.name);
                pv = kGarbage;
                EXPECT_EQ(E_NOINTERFACE, spServices->QueryService(*c.pguidService, *c.piid, &pv));
                EXPECT_EQ(nullptr, pv);
            }

            // One count for the site and its manager.
            const ULONG cSite = spSite->AddRef();
            EXPECT_EQ(cSite + 1, spManager->AddRef());
            EXPECT_EQ(cSite, spManager->Release());
            EXPECT_EQ(cSite - 1, spSite->Release());
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
}

// --- the control's events, delivered to the dialog's own sink

using HtmlBrowserEventsTest = HtmlDialogTest;

TEST_F(HtmlBrowserEventsTest, DocumentCompleteFillsOnlyForTheTopLevelBrowser)
{
    Page page;
    auto pFrame = new FakeDocument();
    std::vector<int> puts;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            IDispatch* pSink = d.GetBrowserEventSink();
            ASSERT_NE(nullptr, pSink);
            d.ConnectDocument(page.doc);
            EXPECT_EQ(S_OK, DeliverBrowserEvent(pSink, DISPID_DOCUMENTCOMPLETE,
                                                static_cast<IHTMLDocument2*>(pFrame),
                                                L"res://kestrel.exe/105"));
            puts.push_back(page.link->nPropertyPuts + page.version->nPropertyPuts);
            DISPPARAMS noArgs = {nullptr, nullptr, 0, 0};
            EXPECT_EQ(S_OK, pSink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD,
                                          &noArgs, nullptr, nullptr, nullptr));
            puts.push_back(page.link->nPropertyPuts + page.version->nPropertyPuts);
            EXPECT_EQ(S_OK, DeliverBrowserEvent(pSink, DISPID_DOCUMENTCOMPLETE, d.Browser(),
                                                L"res://kestrel.exe/104"));
            puts.push_back(page.link->nPropertyPuts + page.version->nPropertyPuts);
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_EQ((std::vector<int>{0, 0, 2}), puts);
    EXPECT_EQ(kLink, Prop(page.link, DISPID_IHTMLANCHORELEMENT_HREF));
    EXPECT_EQ(kVersion, Prop(page.version, DISPID_IHTMLELEMENT_INNERTEXT));
    EXPECT_EQ(0u, pFrame->Release());
    page.Release();
}

TEST_F(HtmlBrowserEventsTest, NavigateCompleteOfAFrameKeepsThePage)
{
    Page page;
    auto pFrame = new FakeDocument();
    bool bKept = false, bDropped = false;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            IDispatch* pSink = d.GetBrowserEventSink();
            ASSERT_NE(nullptr, pSink);
            d.ConnectDocument(page.doc);
            DeliverBrowserEvent(pSink, DISPID_NAVIGATECOMPLETE2,
                                static_cast<IHTMLDocument2*>(pFrame), L"res://kestrel.exe/105");
            bKept = d.m_spHtmlDoc.Get() == page.doc && page.doc->Events()->sink;
            // The control's own: it has no document to give here.
            DeliverBrowserEvent(pSink, DISPID_NAVIGATECOMPLETE2, d.Browser(),
                                L"res://kestrel.exe/104");
            bDropped = !d.m_spHtmlDoc && page.doc->Events()->nUnadvises == 1;
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_TRUE(bKept);
    EXPECT_TRUE(bDropped);
    EXPECT_EQ(1, page.doc->Events()->nAdvises);
    EXPECT_EQ(1, page.doc->Events()->nUnadvises);
    EXPECT_EQ(std::vector<std::string>(), page.Faults());
    EXPECT_EQ(0u, pFrame->Release());
    page.Release();
}

// No exception of the dialog's handling of the control's events unwinds into
// the control: it is reported to the user, the control gets S_OK, and the
// dialog goes on.
TEST_F(HtmlBrowserEventsTest, ExceptionOfTheirHandlingIsReportedAndTheDialogGoesOn)
{
    struct ThrowingNotice : NoticeUnderTest
    {
        using NoticeUnderTest::NoticeUnderTest;
        std::function<void()> raise;
        void OnDocumentComplete(IDispatch* pDisp, LPCWSTR szUrl) override
        {
            if (raise)
                raise();
            NoticeUnderTest::OnDocumentComplete(pDisp, szUrl);
        }
    };
    for (const Raise& r : kRaises)
    {
        SCOPED_TRACE(r.what);
        MessageBoxCatcher catcher;
        ASSERT_TRUE(catcher.Hooked());
        HRESULT hr = E_PENDING;
        ThrowingNotice dlg(
            [&](NoticeUnderTest& d)
            {
                hr = DeliverBrowserEvent(d.GetBrowserEventSink(), DISPID_DOCUMENTCOMPLETE,
                                         d.Browser(), L"res://kestrel.exe/104");
            });
        dlg.raise = r.raise;
        EXPECT_EQ(kStillRunning, dlg.Run());
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ(std::vector<std::wstring>{r.report}, catcher.Texts());
    }
}

TEST_F(HtmlBrowserEventsTest, PageTitleReachesTheCaptionOnlyWhenAskedFor)
{
    for (BOOL bUseHtmlTitle : {FALSE, TRUE})
    {
        SCOPED_TRACE(bUseHtmlTitle);
        std::wstring strCaption;
        NoticeUnderTest dlg(
            [&](NoticeUnderTest& d)
            {
                DeliverTitleChange(d.GetBrowserEventSink(), L"The page's title");
                strCaption = WindowText(d.m_hWnd);
            });
        dlg.m_bUseHtmlTitle = bUseHtmlTitle;
        EXPECT_EQ(kStillRunning, dlg.Run());
        EXPECT_EQ(bUseHtmlTitle ? L"The page's title" : dlg.strInitCaption, strCaption);
    }
}

TEST_F(HtmlBrowserEventsTest, SinkIsAnInterfaceOfItsOwnOnTheSitesCount)
{
    NoticeUnderTest dlg(
        [](NoticeUnderTest& d)
        {
            IDispatch* pSink = d.GetBrowserEventSink();
            ASSERT_NE(nullptr, pSink);
            for (const IID* piid : {&IID_IUnknown, &IID_IDispatch, &DIID_DWebBrowserEvents2})
            {
                void* pv = kGarbage;
                EXPECT_EQ(S_OK, pSink->QueryInterface(*piid, &pv));
                EXPECT_EQ(pSink, pv);
                static_cast<IUnknown*>(pv)->Release();
            }
            for (const IID* piid : {&IID_IOleClientSite, &IID_IDocHostUIHandler,
                                    &__uuidof(HTMLDocumentEvents), &DIID_DWebBrowserEvents})
            {
                void* pv = kGarbage;
                EXPECT_EQ(E_NOINTERFACE, pSink->QueryInterface(*piid, &pv));
                EXPECT_EQ(nullptr, pv);
            }
            // One count for the site and its sink.
            ComPtr<IOleObject> spObject;
            ASSERT_TRUE(SUCCEEDED(d.m_pBrowserApp.QueryTo(spObject)));
            ComPtr<IOleClientSite> spSite;
            ASSERT_EQ(S_OK, spObject->GetClientSite(spSite.Receive()));
            const ULONG cSite = spSite->AddRef();
            EXPECT_EQ(cSite + 1, pSink->AddRef());
            EXPECT_EQ(cSite, pSink->Release());
            EXPECT_EQ(cSite - 1, spSite->Release());
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_EQ(nullptr, dlg.GetBrowserEventSink());
}
} // namespace
