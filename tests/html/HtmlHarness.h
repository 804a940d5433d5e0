// The notice run for real, with the page played by the doubles of HtmlDoubles.h.
//
// DoModal runs with template 102 and the program's resources, and Wine's own
// web browser control is created in the dialog. But Wine's HTML engine add-on
// is missing on these machines, so that control never makes a document: it
// fails the page's navigation, and no NavigateComplete2 or DocumentComplete
// ever comes. While the dialog runs, a test therefore hands it a document
// double the way the layer takes one on NavigateComplete2 (ConnectDocument),
// signals the top-level DocumentComplete with the real control's own dispatch,
// and clicks by firing the events that the page would send to the connected
// sink.
//
// The harness brings the one application object that AfxWinInit wants: a test
// program that links it has no application object of its own.
#pragma once

#include "HtmlDoubles.h"

#include "app/kestrelDlg.h"
#include "platform/AppEntry.h"
#include "support/ScriptedRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

constexpr wchar_t kLink[] = L"https://www.microsoft.com/download/en/details.aspx?id=24872";
constexpr wchar_t kPageHref[] = L"https://www.microsoft.com/download/en/details.aspx?id=22";
constexpr wchar_t kLinkText[] = L"Установка .Net Framework";
constexpr wchar_t kVersion[] = L"4.0";

IUnknown* const kGarbage = reinterpret_cast<IUnknown*>(0xdeadbeef);

// What the platform tells the user about an exception that it stopped.
constexpr wchar_t kMemoryText[] = L"Недостаточно памяти для выполнения операции.";
constexpr wchar_t kInternalText[] = L"Внутренняя ошибка программы.";

// Exceptions a handler may throw: the platform's own and any other.
struct Raise
{
    const char* what;
    std::function<void()> raise;
    const wchar_t* report;
};
extern const Raise kRaises[3];

std::wstring Text(const CString& str);
std::wstring WindowText(HWND hWnd);
// Non-ASCII characters as '?', for messages.
std::string Narrow(const std::wstring& str);

// One DWebBrowserEvents2 event of the real control.
struct BrowserEvent
{
    DISPID dispid;
    std::wstring url;
    LONG status; // NavigateError's status code
};

// A second sink on the real control's DWebBrowserEvents2, beside the dialog's
// own: it records what the control did. A part of the test dialog, so its
// count only records holders.
class BrowserEventLog final : public IDispatch
{
public:
    std::vector<BrowserEvent> events;
    LONG refs = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    KESTREL_DISPATCH_STUBS()
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* pParams,
                                     VARIANT*, EXCEPINFO*, UINT*) override;

    const BrowserEvent* Find(DISPID dispid) const;
    std::string Describe() const;
};

// The notice, run modally with a script that runs inside its modal loop once
// the dialog is up and the real control has done what it does at start.
class NoticeUnderTest : public CkestrelDlg
{
public:
    using Script = std::function<void(NoticeUnderTest&)>;

    explicit NoticeUnderTest(Script script = {});

    using CDHtmlDialog::ConnectDocument;
    using CDHtmlDialog::GetBrowserEventSink;
    using CDHtmlDialog::m_bUseHtmlTitle;
    using CDHtmlDialog::m_dwHostFlags;
    using CDHtmlDialog::m_nHtmlResID;
    using CDHtmlDialog::m_pBrowserApp;
    using CDHtmlDialog::m_spHtmlDoc;
    using CDHtmlDialog::OnDocumentComplete;
    using CDHtmlDialog::OnNavigateComplete;
    using CkestrelDlg::m_strLink;
    using CkestrelDlg::m_strVersion;

    static DHEVTFUNC OkHandler() { return static_cast<DHEVTFUNC>(&NoticeUnderTest::OnButtonOK); }
    static DHEVTFUNC CancelHandler()
    {
        return static_cast<DHEVTFUNC>(&NoticeUnderTest::OnButtonCancel);
    }

    INT_PTR Run();

    // The dialog's sink for the page's events, as the page's connection point
    // would be handed it.
    IDispatch* DocumentSink() { return static_cast<CDHtmlEventSink*>(this); }
    // The real control's top-level dispatch.
    IDispatch* Browser() { return m_pBrowserApp.Get(); }

    // Makes the control's creation fail or give something else; null: the real one.
    std::function<HRESULT(IOleObject**)> createControl;

    // What OnInitDialog left behind.
    bool bInitWindow = false;
    bool bInitBrowser = false;
    bool bInitDocument = true;
    std::wstring strInitCaption;
    std::wstring strInitLink;
    std::wstring strInitVersion;

    BrowserEventLog log;

protected:
    HRESULT CreateBrowserControl(IOleObject** ppObject) override;
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    Script m_script;
    ComPtr<IConnectionPoint> m_spLogPoint;
    DWORD m_dwLogCookie = 0;
};

// Page 104 as the doubles play it. Every element is the page's; Add puts more
// on it. Release() lets the test's references go, the document's first, and
// expects each to be the last one.
struct Page
{
    std::vector<FakeElement*> elements; // first: New fills it
    FakeDocument* doc = new FakeDocument();
    FakeElement* link = New(L"dotnetLink");
    FakeElement* version = New(L"version");
    FakeElement* button = New(L"ButtonOK");
    FakeElement* paragraph = New(L""); // the paragraph has no id
    FakeElement* body = New(L"CkestrelDlg");

    Page();

    FakeElement* Add(const wchar_t* pszId);
    // Takes an element off the page; the test still holds it.
    void Without(FakeElement* pElement);
    std::vector<std::string> Faults() const;
    void Release();

private:
    std::vector<FakeElement*> m_removed;

    FakeElement* New(const wchar_t* pszId);
};

std::wstring Prop(FakeElement* pElement, DISPID dispid);

class HtmlDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(AfxWinInit(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL));
    }
};
