// The platform's sink for a page's events: its interfaces, and how it routes
// an event through the hook and the event map to a handler, on a dialog with a
// map of its own that is never run. The page is played by the doubles of
// HtmlDoubles.h.
#include "HtmlHarness.h"

#include "support/MessageBoxCatcher.h"

#include <gtest/gtest.h>

#include <exdisp.h>
#include <mshtmdid.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
class RoutingDlg : public CDHtmlDialog
{
public:
    RoutingDlg() : CDHtmlDialog(0, 0) {} // never run modally
    ~RoutingDlg() override = default;

    using CDHtmlDialog::ConnectDocument;

    // The dialog's sink for the page's events, as the page's connection point
    // would be handed it.
    IDispatch* DocumentSink() { return static_cast<CDHtmlEventSink*>(this); }

    BOOL DHtmlEventHook(HRESULT* phr, DISPID dispIdMember, DISPPARAMS* pDispParams,
                        VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override
    {
        if (!bHookTakes)
            return CDHtmlDialog::DHtmlEventHook(phr, dispIdMember, pDispParams, pVarResult,
                                                pExcepInfo, puArgErr);
        calls.push_back("hook");
        *phr = S_FALSE;
        return TRUE;
    }

    bool bHookTakes = false;
    HRESULT hrAnswer = S_OK;
    std::function<void()> raise; // what the first click's handler throws, if anything
    std::vector<std::string> calls;

protected:
    HRESULT OnFirstClick(IHTMLElement* pElement)
    {
        if (raise)
            raise();
        ScopedBstr bstrId;
        pElement->get_id(bstrId.Receive());
        calls.push_back("first click on " + Narrow(std::wstring(bstrId.Get(), bstrId.Length())));
        return hrAnswer;
    }
    HRESULT OnSecondClick(IHTMLElement*)
    {
        calls.push_back("second click");
        return hrAnswer;
    }
    HRESULT OnDoubleClick(IHTMLElement*)
    {
        calls.push_back("double click");
        return hrAnswer;
    }

    DECLARE_DHTML_EVENT_MAP()
};

BEGIN_DHTML_EVENT_MAP(RoutingDlg)
DHTML_EVENT_ONCLICK(L"first", OnFirstClick)
DHTML_EVENT_ONCLICK(L"first", OnSecondClick)
DHTML_EVENT(DISPID_HTMLELEMENTEVENTS_ONDBLCLICK, L"first", OnDoubleClick)
END_DHTML_EVENT_MAP()

// The pages that the tests route events of: one element each, "first", which
// the map's rows name. By TearDown the test's dialogs are gone and have let
// each page go: the test's references are the last ones.
class HtmlEventRoutingTest : public HtmlDialogTest
{
protected:
    struct OneElementPage
    {
        FakeDocument* doc;
        FakeElement* first;
    };

    // A page for the test, or one for each case of a table.
    OneElementPage NewPage()
    {
        const OneElementPage page{new FakeDocument(), new FakeElement(L"first")};
        page.doc->Add(page.first);
        m_pages.push_back(page);
        return page;
    }

    void TearDown() override
    {
        for (size_t i = 0; i < m_pages.size(); ++i)
        {
            SCOPED_TRACE("page " + std::to_string(i + 1) + " of the test");
            const OneElementPage& page = m_pages[i];
            EXPECT_EQ(0u, page.doc->Release()) << "a dialog still holds the page document";
            EXPECT_EQ(0u, page.first->Release()) << "a dialog still holds the element";
        }
    }

private:
    std::vector<OneElementPage> m_pages;
};

TEST_F(HtmlEventRoutingTest, FirstMatchingRowWinsAndGetsTheSourceElement)
{
    const OneElementPage page = NewPage();
    RoutingDlg dlg;
    dlg.ConnectDocument(page.doc);
    EXPECT_EQ(S_OK, page.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONCLICK, page.first));
    EXPECT_EQ(S_OK, page.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONDBLCLICK, page.first));
    EXPECT_EQ((std::vector<std::string>{"first click on first", "double click"}), dlg.calls);
}

TEST_F(HtmlEventRoutingTest, HandlersAnswerGoesToThePageAndItsEvent)
{
    struct Case
    {
        HRESULT hrAnswer;
        VARIANT_BOOL returnValue;
    };
    const Case cases[] = {{S_OK, VARIANT_TRUE}, {S_FALSE, VARIANT_FALSE}, {E_FAIL, VARIANT_FALSE}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hrAnswer);
        const OneElementPage page = NewPage();
        RoutingDlg dlg;
        dlg.hrAnswer = c.hrAnswer;
        dlg.ConnectDocument(page.doc);
        EXPECT_EQ(c.hrAnswer, page.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONCLICK, page.first));
        const Value& returnValue = page.doc->LastEvent()->returnValue;
        EXPECT_EQ(VT_BOOL, V_VT(returnValue.Get()));
        EXPECT_EQ(c.returnValue, V_BOOL(returnValue.Get()));
        EXPECT_EQ(1, page.doc->LastEvent()->nReturnValuePuts);
    }
}

// No exception of a handler unwinds into the page: the sink reports it to the
// user, answers DISP_E_EXCEPTION and sets no result on the event; the next
// event is routed as usual.
TEST_F(HtmlEventRoutingTest, HandlersExceptionIsReportedAndAnsweredAsDispException)
{
    for (const Raise& r : kRaises)
    {
        SCOPED_TRACE(r.what);
        const OneElementPage page = NewPage();
        MessageBoxCatcher catcher;
        ASSERT_TRUE(catcher.Hooked());
        RoutingDlg dlg;
        dlg.raise = r.raise;
        dlg.ConnectDocument(page.doc);
        EXPECT_EQ(DISP_E_EXCEPTION, page.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONCLICK, page.first));
        EXPECT_EQ(0, page.doc->LastEvent()->nReturnValuePuts);
        EXPECT_EQ(std::vector<std::wstring>{r.report}, catcher.Texts());
        dlg.raise = nullptr;
        EXPECT_EQ(S_OK, page.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONCLICK, page.first));
        EXPECT_EQ(std::vector<std::string>{"first click on first"}, dlg.calls);
    }
}

TEST_F(HtmlEventRoutingTest, HookSeesEventsBeforeTheMap)
{
    const OneElementPage page = NewPage();
    RoutingDlg dlg;
    dlg.bHookTakes = true;
    dlg.ConnectDocument(page.doc);
    EXPECT_EQ(S_FALSE, page.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONCLICK, page.first));
    EXPECT_EQ(std::vector<std::string>{"hook"}, dlg.calls);
    EXPECT_EQ(0, page.doc->Window()->nEventGets) << "the map was asked too";
}

TEST_F(HtmlEventRoutingTest, EventWithoutSourceElementRunsNothing)
{
    const OneElementPage page = NewPage();
    RoutingDlg dlg;
    dlg.ConnectDocument(page.doc);
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, page.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONCLICK, nullptr));
    EXPECT_TRUE(dlg.calls.empty());
}

// An element that a map could name: an empty map still routes nothing.
TEST_F(HtmlEventRoutingTest, EmptyMapAnswersMemberNotFound)
{
    struct PlainDlg : CDHtmlDialog
    {
        PlainDlg() : CDHtmlDialog(0, 0) {}
        using CDHtmlDialog::ConnectDocument;
    };
    const OneElementPage page = NewPage();
    PlainDlg dlg;
    const DHtmlEventMapEntry* pMap = dlg.GetDHtmlEventMap();
    ASSERT_NE(nullptr, pMap);
    EXPECT_EQ(DHTMLEVENTMAPENTRY_END, pMap[0].nType);
    dlg.ConnectDocument(page.doc);
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, page.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONCLICK, page.first));
    EXPECT_EQ(0, page.doc->Window()->nEventGets);
}

TEST_F(HtmlEventRoutingTest, DocumentSinkAnswersItsDispinterfaces)
{
    RoutingDlg dlg;
    IDispatch* pSink = dlg.DocumentSink();
    for (const IID* piid : {&IID_IUnknown, &IID_IDispatch, &__uuidof(HTMLDocumentEvents)})
    {
        void* pv = kGarbage;
        EXPECT_EQ(S_OK, pSink->QueryInterface(*piid, &pv));
        EXPECT_EQ(pSink, pv);
        static_cast<IUnknown*>(pv)->Release();
    }
    for (const IID* piid : {&DIID_DWebBrowserEvents2, &__uuidof(HTMLDocumentEvents2),
                            &IID_IOleClientSite, &IID_IHTMLDocument2})
    {
        void* pv = kGarbage;
        EXPECT_EQ(E_NOINTERFACE, pSink->QueryInterface(*piid, &pv));
        EXPECT_EQ(nullptr, pv);
    }
    UINT cTypeInfo = 77;
    EXPECT_EQ(S_OK, pSink->GetTypeInfoCount(&cTypeInfo));
    EXPECT_EQ(0u, cTypeInfo);
    // Holders are counted, but the dialog is not COM's to delete. A Release
    // without a holder stops the debug build; the shipped one stays at zero.
#ifdef NDEBUG
    EXPECT_EQ(0u, pSink->Release());
#else
    EXPECT_DEATH(pSink->Release(), "m_cRef > 0");
#endif
    EXPECT_EQ(1u, pSink->AddRef());
    EXPECT_EQ(0u, pSink->Release());
}
} // namespace
