// The notice's bindings to its page: the link and the version filled in and
// read back, and the buttons' rows of its event map. The notice runs modally
// with the program's resources and Wine's real browser control; the page is
// played by the HTML tests' doubles (see tests/html/HtmlHarness.h).
#include "html/HtmlHarness.h"

#include <gtest/gtest.h>

#include <mshtmdid.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
using NoticeBindingsTest = HtmlDialogTest;

TEST_F(NoticeBindingsTest, EventMapIsOneConstantTable)
{
    NoticeUnderTest dlg;
    const DHtmlEventMapEntry* pMap = dlg.GetDHtmlEventMap();
    ASSERT_NE(nullptr, pMap);
    EXPECT_EQ(pMap, dlg.GetDHtmlEventMap());
    EXPECT_EQ(pMap, NoticeUnderTest().GetDHtmlEventMap());

    EXPECT_EQ(DHTMLEVENTMAPENTRY_NAME, pMap[0].nType);
    EXPECT_EQ(-600, pMap[0].dispId);
    EXPECT_STREQ(L"ButtonOK", pMap[0].szName);
    EXPECT_TRUE(pMap[0].pfnEventFunc == NoticeUnderTest::OkHandler());

    EXPECT_EQ(DHTMLEVENTMAPENTRY_NAME, pMap[1].nType);
    EXPECT_EQ(DISPID_HTMLELEMENTEVENTS_ONCLICK, pMap[1].dispId);
    EXPECT_STREQ(L"ButtonCancel", pMap[1].szName);
    EXPECT_TRUE(pMap[1].pfnEventFunc == NoticeUnderTest::CancelHandler());

    EXPECT_EQ(DHTMLEVENTMAPENTRY_END, pMap[2].nType);
    EXPECT_EQ(0, pMap[2].dispId);
    EXPECT_EQ(nullptr, pMap[2].szName);
    EXPECT_TRUE(pMap[2].pfnEventFunc == nullptr);
}

TEST_F(NoticeBindingsTest, NothingChangesBeforeThePageDocumentExists)
{
    BOOL bFill = FALSE, bReadBack = FALSE;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            bFill = d.UpdateData(FALSE);
            bReadBack = d.UpdateData(TRUE);
            d.OnDocumentComplete(d.Browser(), L"res://kestrel.exe/104");
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_TRUE(dlg.bInitWindow);
    EXPECT_FALSE(dlg.bInitDocument);
    EXPECT_EQ(kLink, dlg.strInitLink);
    EXPECT_EQ(kVersion, dlg.strInitVersion);
    EXPECT_TRUE(bFill);
    EXPECT_TRUE(bReadBack);
    EXPECT_EQ(kLink, Text(dlg.m_strLink));
    EXPECT_EQ(kVersion, Text(dlg.m_strVersion));
}

TEST_F(NoticeBindingsTest, TopLevelDocumentCompleteFillsLinkAndVersion)
{
    Page page;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            d.ConnectDocument(page.doc);
            d.OnDocumentComplete(d.Browser(), L"res://kestrel.exe/104");
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_EQ(kLink, Prop(page.link, DISPID_IHTMLANCHORELEMENT_HREF));
    EXPECT_EQ(kLinkText, Prop(page.link, DISPID_IHTMLELEMENT_INNERTEXT));
    EXPECT_EQ(kVersion, Prop(page.version, DISPID_IHTMLELEMENT_INNERTEXT));
    EXPECT_EQ(1, page.link->nPropertyPuts);
    EXPECT_EQ(1, page.version->nPropertyPuts);
    EXPECT_EQ(0, page.link->nPropertyGets + page.version->nPropertyGets);
    EXPECT_EQ(0, page.button->nPropertyPuts + page.paragraph->nPropertyPuts);
    EXPECT_EQ(kLink, Text(dlg.m_strLink));
    EXPECT_EQ(kVersion, Text(dlg.m_strVersion));
    EXPECT_EQ(std::vector<std::string>(), page.Faults());
    page.Release();
}

TEST_F(NoticeBindingsTest, FillRunsEachTimeTheTopLevelDocumentCompletes)
{
    Page page;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            d.ConnectDocument(page.doc);
            d.OnDocumentComplete(d.Browser(), L"res://kestrel.exe/104");
            page.link->props[DISPID_IHTMLANCHORELEMENT_HREF] = kPageHref;
            page.version->props[DISPID_IHTMLELEMENT_INNERTEXT] = L"";
            d.OnDocumentComplete(d.Browser(), L"res://kestrel.exe/104");
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_EQ(kLink, Prop(page.link, DISPID_IHTMLANCHORELEMENT_HREF));
    EXPECT_EQ(kVersion, Prop(page.version, DISPID_IHTMLELEMENT_INNERTEXT));
    EXPECT_EQ(2, page.link->nPropertyPuts);
    EXPECT_EQ(2, page.version->nPropertyPuts);
    page.Release();
}

TEST_F(NoticeBindingsTest, CompletionOfAnotherDocumentDoesNotFill)
{
    Page page;
    auto pFrame = new FakeDocument(); // a sub-frame's document, or its window
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            d.ConnectDocument(page.doc);
            d.OnDocumentComplete(static_cast<IHTMLDocument2*>(pFrame), L"res://kestrel.exe/105");
            d.OnDocumentComplete(static_cast<IHTMLDocument2*>(page.doc), L"res://kestrel.exe/104");
            d.OnDocumentComplete(nullptr, L"");
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_EQ(kPageHref, Prop(page.link, DISPID_IHTMLANCHORELEMENT_HREF));
    EXPECT_EQ(L"", Prop(page.version, DISPID_IHTMLELEMENT_INNERTEXT));
    EXPECT_EQ(0, page.link->nPropertyPuts + page.version->nPropertyPuts);
    EXPECT_EQ(0, page.doc->nElementLookups);
    EXPECT_EQ(0u, pFrame->Release());
    page.Release();
}

TEST_F(NoticeBindingsTest, MissingElementIsSkipped)
{
    struct Case
    {
        const char* name;
        bool bLink;
        bool bVersion;
    };
    const Case cases[] = {
        {"no link", false, true}, {"no version", true, false}, {"neither", false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Page page;
        if (!c.bLink)
            page.Without(page.link);
        if (!c.bVersion)
            page.Without(page.version);
        page.link->props[DISPID_IHTMLANCHORELEMENT_HREF] = L"https://example.invalid/page";
        page.version->props[DISPID_IHTMLELEMENT_INNERTEXT] = L"4.0 (page)";
        BOOL bFill = FALSE, bReadBack = FALSE;
        std::wstring strFilledHref, strFilledVersion;
        NoticeUnderTest dlg(
            [&](NoticeUnderTest& d)
            {
                d.ConnectDocument(page.doc);
                bFill = d.UpdateData(FALSE);
                strFilledHref = Prop(page.link, DISPID_IHTMLANCHORELEMENT_HREF);
                strFilledVersion = Prop(page.version, DISPID_IHTMLELEMENT_INNERTEXT);
                bReadBack = d.UpdateData(TRUE);
            });
        EXPECT_EQ(kStillRunning, dlg.Run());
        EXPECT_TRUE(bFill);
        EXPECT_TRUE(bReadBack);
        EXPECT_EQ(c.bLink ? kLink : L"https://example.invalid/page", strFilledHref);
        EXPECT_EQ(c.bVersion ? kVersion : L"4.0 (page)", strFilledVersion);
        // What was filled comes back; a missing element leaves its member.
        EXPECT_EQ(kLink, Text(dlg.m_strLink));
        EXPECT_EQ(kVersion, Text(dlg.m_strVersion));
        EXPECT_EQ(c.bLink ? 1 : 0, page.link->nPropertyPuts);
        EXPECT_EQ(c.bVersion ? 1 : 0, page.version->nPropertyPuts);
        EXPECT_EQ(4, page.doc->nElementLookups) << "two exchanges, each looks up both ids";
        page.Release();
    }
}

TEST_F(NoticeBindingsTest, ReadBackReplacesTheMembersWithWhatThePageHolds)
{
    struct Case
    {
        const char* name;
        Value href;
        Value text;
        std::wstring strLink;
        std::wstring strVersion;
    };
    const Case cases[] = {
        {"as the browser reports them",
         L"https://www.microsoft.com/download/en/details.aspx?id=24872#", L"4.0",
         L"https://www.microsoft.com/download/en/details.aspx?id=24872#", L"4.0"},
        {"emptied", L"", L"", L"", L""},
        {"not text", Value(LONG(24872)), Value(LONG(4)), L"24872", L"4"},
        {"longer than before", std::wstring(600, L'x').c_str(), L"версия 4.0",
         std::wstring(600, L'x'), L"версия 4.0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Page page;
        BOOL bReadBack = FALSE;
        NoticeUnderTest dlg(
            [&](NoticeUnderTest& d)
            {
                d.ConnectDocument(page.doc);
                page.link->props[DISPID_IHTMLANCHORELEMENT_HREF] = c.href;
                page.version->props[DISPID_IHTMLELEMENT_INNERTEXT] = c.text;
                bReadBack = d.UpdateData(TRUE);
            });
        EXPECT_EQ(kStillRunning, dlg.Run());
        EXPECT_TRUE(bReadBack);
        EXPECT_EQ(c.strLink, Text(dlg.m_strLink));
        EXPECT_EQ(c.strVersion, Text(dlg.m_strVersion));
        EXPECT_EQ(0, page.link->nPropertyPuts + page.version->nPropertyPuts);
        EXPECT_EQ(std::vector<std::string>(), page.Faults());
        page.Release();
    }
}

TEST_F(NoticeBindingsTest, ReadBackOfAPropertyThatFailsLeavesItsMember)
{
    Page page;
    page.version->props.erase(DISPID_IHTMLELEMENT_INNERTEXT);
    page.link->props[DISPID_IHTMLANCHORELEMENT_HREF] = L"https://example.invalid/";
    BOOL bReadBack = FALSE;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            d.ConnectDocument(page.doc);
            bReadBack = d.UpdateData(TRUE);
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_TRUE(bReadBack);
    EXPECT_EQ(L"https://example.invalid/", Text(dlg.m_strLink));
    EXPECT_EQ(kVersion, Text(dlg.m_strVersion));
    EXPECT_EQ(1, page.version->nPropertyGets);
    page.Release();
}

TEST_F(NoticeBindingsTest, AnotherDocumentDisconnectsTheFirst)
{
    Page first;
    Page second;
    HRESULT hrFirst = E_PENDING;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            d.ConnectDocument(first.doc);
            d.ConnectDocument(second.doc);
            hrFirst = first.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONCLICK, first.button);
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_EQ(E_UNEXPECTED, hrFirst) << "the first page is still connected";
    EXPECT_EQ(1, first.doc->Events()->nUnadvises);
    EXPECT_EQ(1, second.doc->Events()->nAdvises);
    EXPECT_EQ(1, second.doc->Events()->nUnadvises) << "not let go at the end";
    EXPECT_EQ(std::vector<std::string>(), first.Faults());
    EXPECT_EQ(std::vector<std::string>(), second.Faults());
    first.Release();
    second.Release();
}

TEST_F(NoticeBindingsTest, ClickOnButtonOKReadsThePageBackAndEndsWithIDOK)
{
    Page page;
    HRESULT hr = E_PENDING;
    Value returnValue;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            d.ConnectDocument(page.doc);
            d.OnDocumentComplete(d.Browser(), L"res://kestrel.exe/104");
            // What the page shows by the time the user clicks.
            page.link->props[DISPID_IHTMLANCHORELEMENT_HREF] = L"https://example.invalid/href";
            page.version->props[DISPID_IHTMLELEMENT_INNERTEXT] = L"4.0 on the page";
            hr = page.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONCLICK, page.button);
            returnValue = page.doc->LastEvent()->returnValue;
        });
    EXPECT_EQ(IDOK, dlg.Run());
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(VT_BOOL, V_VT(returnValue.Get()));
    EXPECT_EQ(VARIANT_TRUE, V_BOOL(returnValue.Get()));
    EXPECT_EQ(L"https://example.invalid/href", Text(dlg.m_strLink));
    EXPECT_EQ(L"4.0 on the page", Text(dlg.m_strVersion));
    EXPECT_EQ(std::vector<std::string>(), page.Faults());
    page.Release();
}

TEST_F(NoticeBindingsTest, ClickOnButtonCancelEndsWithIDCANCELWithoutReadingBack)
{
    Page page;
    FakeElement* pCancel = page.Add(L"ButtonCancel");
    HRESULT hr = E_PENDING;
    Value returnValue;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            d.ConnectDocument(page.doc);
            d.OnDocumentComplete(d.Browser(), L"res://kestrel.exe/104");
            page.link->props[DISPID_IHTMLANCHORELEMENT_HREF] = L"https://example.invalid/href";
            hr = page.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONCLICK, pCancel);
            returnValue = page.doc->LastEvent()->returnValue;
        });
    EXPECT_EQ(IDCANCEL, dlg.Run());
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(VT_BOOL, V_VT(returnValue.Get()));
    EXPECT_EQ(VARIANT_TRUE, V_BOOL(returnValue.Get()));
    EXPECT_EQ(0, page.link->nPropertyGets + page.version->nPropertyGets);
    EXPECT_EQ(kLink, Text(dlg.m_strLink));
    EXPECT_EQ(kVersion, Text(dlg.m_strVersion));
    page.Release();
}

// A click whose source element no row names: nothing runs.
struct Miss
{
    const char* name;
    const wchar_t* id;
};

void PrintTo(const Miss& miss, std::ostream* os)
{
    *os << miss.name;
}

class NoticeClickTest : public HtmlDialogTest, public ::testing::WithParamInterface<Miss>
{
};

TEST_P(NoticeClickTest, ThatMatchesNoRowLeavesTheDialogRunning)
{
    Page page;
    // The page's own elements by id; any other id is an element added for it.
    FakeElement* pSource = nullptr;
    for (FakeElement* pElement : page.elements)
    {
        ScopedBstr bstrId;
        pElement->get_id(bstrId.Receive());
        if (std::wstring(bstrId.Get(), bstrId.Length()) == GetParam().id)
            pSource = pElement;
    }
    if (pSource == nullptr)
        pSource = page.Add(GetParam().id);

    HRESULT hr = E_PENDING;
    int nReturnValuePuts = -1;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            d.ConnectDocument(page.doc);
            hr = page.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONCLICK, pSource);
            nReturnValuePuts = page.doc->LastEvent()->nReturnValuePuts;
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, hr);
    EXPECT_EQ(0, nReturnValuePuts);
    EXPECT_EQ(0, page.link->nPropertyGets + page.version->nPropertyGets);
    EXPECT_EQ(kLink, Text(dlg.m_strLink));
    EXPECT_EQ(kVersion, Text(dlg.m_strVersion));
    page.Release();
}

INSTANTIATE_TEST_SUITE_P(
    ElementsAndNearMisses, NoticeClickTest,
    ::testing::Values(Miss{"LowerCase", L"buttonok"}, Miss{"UpperCase", L"BUTTONOK"},
                      Miss{"OneLettersCase", L"ButtonOk"}, Miss{"TrailingSpace", L"ButtonOK "},
                      Miss{"LeadingSpace", L" ButtonOK"}, Miss{"Longer", L"ButtonOKX"},
                      Miss{"Shorter", L"ButtonO"}, Miss{"CancelsCase", L"buttoncancel"},
                      Miss{"Paragraph", L""}, Miss{"Version", L"version"},
                      Miss{"Link", L"dotnetLink"}, Miss{"Body", L"CkestrelDlg"}),
    [](const ::testing::TestParamInfo<Miss>& info) { return std::string(info.param.name); });

TEST_F(NoticeBindingsTest, OtherEventsOfTheButtonDoNothing)
{
    const DISPID events[] = {static_cast<DISPID>(DISPID_HTMLELEMENTEVENTS_ONDBLCLICK),
                             static_cast<DISPID>(DISPID_HTMLELEMENTEVENTS_ONMOUSEOVER),
                             static_cast<DISPID>(DISPID_HTMLELEMENTEVENTS_ONKEYPRESS),
                             static_cast<DISPID>(DISPID_HTMLELEMENTEVENTS_ONFOCUS), 0};
    Page page;
    std::vector<HRESULT> results;
    NoticeUnderTest dlg(
        [&](NoticeUnderTest& d)
        {
            d.ConnectDocument(page.doc);
            for (DISPID dispid : events)
                results.push_back(page.doc->Fire(dispid, page.button));
        });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_EQ(std::vector<HRESULT>(ARRAYSIZE(events), DISP_E_MEMBERNOTFOUND), results);
    EXPECT_EQ(0, page.link->nPropertyGets + page.version->nPropertyGets);
    page.Release();
}

TEST_F(NoticeBindingsTest, EventsAfterTheRunReachNoDialog)
{
    Page page;
    NoticeUnderTest dlg([&](NoticeUnderTest& d) { d.ConnectDocument(page.doc); });
    EXPECT_EQ(kStillRunning, dlg.Run());
    EXPECT_FALSE(dlg.m_spHtmlDoc);
    EXPECT_EQ(E_UNEXPECTED, page.doc->Fire(DISPID_HTMLELEMENTEVENTS_ONCLICK, page.button));
    EXPECT_EQ(1u, dlg.DocumentSink()->AddRef());
    EXPECT_EQ(0u, dlg.DocumentSink()->Release());
    EXPECT_EQ(std::vector<std::string>(), page.Faults());
    page.Release();
}
} // namespace
