// The platform's modal run (CDialog::DoModal) and its dialog procedure, with
// real windows: templates from this program's own resources (ModalRunTest.rc),
// and templates too short for their header written into a copy of this
// program, since the resource compiler refuses to build those.
#include "platform/AppEntry.h"
#include "platform/Dialog.h"
#include "platform/Exceptions.h"
#include "platform/WinApp.h"
#include "support/MessageBoxCatcher.h"
#include "support/ScriptedRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
// AfxWinInit wants the one application object.
CWinApp g_app;

const WORD kExtendedVisible = 300;
const WORD kExtendedHidden = 301;
const WORD kPlainVisible = 302;
const WORD kPlainHidden = 303;

// What the platform tells the user about an exception that a window procedure
// stopped.
const wchar_t kMemoryText[] = L"Недостаточно памяти для выполнения операции.";
const wchar_t kInternalText[] = L"Внутренняя ошибка программы.";

// A dialog that runs a script inside its own modal loop, then ends with
// kStillRunning unless the script ended it.
class ScriptDialog : public CDialog
{
public:
    using Script = std::function<void(ScriptDialog&)>;

    explicit ScriptDialog(UINT nIDTemplate, Script script = {})
        : CDialog(nIDTemplate), m_script(std::move(script))
    {
    }

    INT_PTR Run()
    {
        const INT_PTR nResult = DoModal();
        ScriptedRunDrain();
        return nResult;
    }

    bool bInitDialog = false;
    bool bVisibleInInit = false;

protected:
    BOOL OnInitDialog() override
    {
        bInitDialog = true;
        bVisibleInInit = IsWindowVisible(m_hWnd) != FALSE;
        CDialog::OnInitDialog();
        ScriptedRunStart(m_hWnd);
        return TRUE;
    }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (ScriptedRunMessage(*this, m_script, message, wParam, pResult))
            return TRUE;
        return CDialog::OnWndMsg(message, wParam, lParam, pResult);
    }

private:
    Script m_script;
};

class DialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(AfxWinInit(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL));
    }
    void TearDown() override { AfxSetResourceHandle(AfxGetInstanceHandle()); }
};

// The bytes of one of this program's own dialog templates.
std::vector<BYTE> OwnTemplate(WORD id)
{
    HMODULE hModule = GetModuleHandleW(nullptr);
    HRSRC hRes = FindResourceW(hModule, MAKEINTRESOURCEW(id), RT_DIALOG);
    HGLOBAL hData = hRes != nullptr ? LoadResource(hModule, hRes) : nullptr;
    auto p = hData != nullptr ? static_cast<const BYTE*>(LockResource(hData)) : nullptr;
    if (p == nullptr)
        return {};
    return std::vector<BYTE>(p, p + SizeofResource(hModule, hRes));
}

// A copy of this program, loaded as data, whose dialog templates with the given
// ids hold exactly the given bytes.
class TemplateModule
{
public:
    explicit TemplateModule(const std::vector<std::pair<WORD, std::vector<BYTE>>>& templates)
    {
        wchar_t szSelf[MAX_PATH], szTemp[MAX_PATH];
        GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
        GetTempPathW(MAX_PATH, szTemp);
        m_path = std::wstring(szTemp) + L"kestrel-templates-" +
                 std::to_wstring(GetCurrentProcessId()) + L".dll";
        if (!CopyFileW(szSelf, m_path.c_str(), FALSE))
        {
            ADD_FAILURE() << "CopyFileW failed (" << GetLastError() << ")";
            return;
        }
        HANDLE hUpdate = BeginUpdateResourceW(m_path.c_str(), FALSE);
        if (hUpdate == nullptr)
        {
            ADD_FAILURE() << "BeginUpdateResourceW failed (" << GetLastError() << ")";
            return;
        }
        for (const auto& t : templates)
        {
            if (!UpdateResourceW(hUpdate, RT_DIALOG, MAKEINTRESOURCEW(t.first),
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                 const_cast<BYTE*>(t.second.data()),
                                 static_cast<DWORD>(t.second.size())))
                ADD_FAILURE() << "UpdateResourceW failed (" << GetLastError() << ")";
        }
        if (!EndUpdateResourceW(hUpdate, FALSE))
            ADD_FAILURE() << "EndUpdateResourceW failed (" << GetLastError() << ")";
        m_hModule = LoadLibraryExW(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (m_hModule == nullptr)
            ADD_FAILURE() << "LoadLibraryExW failed (" << GetLastError() << ")";
    }
    ~TemplateModule()
    {
        if (m_hModule != nullptr)
            FreeLibrary(m_hModule);
        DeleteFileW(m_path.c_str());
    }
    TemplateModule(const TemplateModule&) = delete;
    TemplateModule& operator=(const TemplateModule&) = delete;

    HMODULE Get() const { return m_hModule; }

    // The size of template id as the system's resource functions report it.
    DWORD SizeOf(WORD id) const
    {
        HRSRC hRes = FindResourceW(m_hModule, MAKEINTRESOURCEW(id), RT_DIALOG);
        return hRes != nullptr ? SizeofResource(m_hModule, hRes) : 0;
    }

private:
    std::wstring m_path;
    HMODULE m_hModule = nullptr;
};

// --- Showing the dialog

// Like the system's own modal dialogs: whether or not the template has
// WS_VISIBLE, the window is shown once its initialisation is done and before
// the modal loop runs.
TEST_F(DialogTest, ShownOnceInitialisedWhetherOrNotTheTemplateSaysVisible)
{
    struct
    {
        const char* what;
        WORD id;
    } const cases[] = {
        {"extended, WS_VISIBLE", kExtendedVisible},
        {"extended, no WS_VISIBLE", kExtendedHidden},
        {"plain, WS_VISIBLE", kPlainVisible},
        {"plain, no WS_VISIBLE", kPlainHidden},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        bool bVisible = false;
        ScriptDialog dlg(c.id, [&](ScriptDialog& d) { bVisible = IsWindowVisible(d.m_hWnd); });
        EXPECT_EQ(kStillRunning, dlg.Run());
        EXPECT_TRUE(dlg.bInitDialog);
        EXPECT_FALSE(dlg.bVisibleInInit) << "shown before its initialisation";
        EXPECT_TRUE(bVisible) << "not shown while the modal loop runs";
        EXPECT_EQ(nullptr, dlg.m_hWnd);
    }
}

TEST_F(DialogTest, EndedDuringItsInitialisationIsNeverShown)
{
    struct EndingDialog : ScriptDialog
    {
        EndingDialog() : ScriptDialog(kExtendedHidden) {}
        HWND hShown = nullptr;
        BOOL OnInitDialog() override
        {
            ScriptDialog::OnInitDialog();
            EndDialog(IDOK);
            return TRUE;
        }
        BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
        {
            if (message == WM_SHOWWINDOW && wParam != FALSE)
                hShown = m_hWnd;
            return ScriptDialog::OnWndMsg(message, wParam, lParam, pResult);
        }
    };
    EndingDialog dlg;
    EXPECT_EQ(IDOK, dlg.Run());
    EXPECT_EQ(nullptr, dlg.hShown);
}

// --- Templates that can't be loaded

// Too short for the header fields up to the position's y (DLGTEMPLATE: 14
// bytes; DLGTEMPLATEEX: 22): DoModal makes no window and answers -1.
TEST_F(DialogTest, TemplateTooShortForItsHeaderIsNotLoaded)
{
    const std::vector<BYTE> plainNoY = {0x80, 0x00, 0xC0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<BYTE> extendedNoY = {0x01, 0x00, 0xFF, 0xFF, 0,    0,    0, 0, 0, 0,
                                           0,    0,    0x80, 0x00, 0xC0, 0x80, 0, 0, 0, 0};
    struct
    {
        const char* what;
        WORD id;
        std::vector<BYTE> bytes;
        INT_PTR nResult;
    } const cases[] = {
        {"two bytes", 401, {0x01, 0x00}, -1},
        {"plain, 12 bytes: no y", 402, plainNoY, -1},
        {"extended, 20 bytes: no y", 403, extendedNoY, -1},
        // The same way of writing templates gives a whole one that runs.
        {"a whole template", 404, OwnTemplate(kExtendedVisible), kStillRunning},
    };
    std::vector<std::pair<WORD, std::vector<BYTE>>> templates;
    for (const auto& c : cases)
        templates.emplace_back(c.id, c.bytes);
    TemplateModule module(templates);
    ASSERT_NE(nullptr, module.Get());
    AfxSetResourceHandle(module.Get());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.bytes.size(), module.SizeOf(c.id));
        ScriptDialog dlg(c.id);
        EXPECT_EQ(c.nResult, dlg.Run());
        EXPECT_EQ(c.nResult != -1, dlg.bInitDialog);
        EXPECT_EQ(nullptr, dlg.m_hWnd);
    }
}

// --- The dialog procedure

// No exception that a handler throws unwinds into the system's dialog manager:
// each is reported to the user, and the dialog goes on.
TEST_F(DialogTest, DialogProcedureStopsEveryExceptionAndReportsIt)
{
    struct
    {
        const char* what;
        std::function<void()> raise;
        const wchar_t* report;
    } const cases[] = {
        {"CMemoryException", [] { AfxThrowMemoryException(); }, kMemoryText},
        {"COleException", [] { AfxThrowOleException(E_INVALIDARG); }, kInternalText},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, kMemoryText},
        {"std::runtime_error", [] { throw std::runtime_error("handler"); }, kInternalText},
        {"int", [] { throw 42; }, kInternalText},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MessageBoxCatcher catcher;
        ASSERT_TRUE(catcher.Hooked());
        ScriptDialog dlg(kExtendedVisible, [&](ScriptDialog&) { c.raise(); });
        EXPECT_EQ(kStillRunning, dlg.Run());
        EXPECT_EQ(std::vector<std::wstring>{c.report}, catcher.Texts());
    }
}
} // namespace
