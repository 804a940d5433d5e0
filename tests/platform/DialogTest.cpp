// The platform's modal dialog on its own, in this process: where it places
// itself, and what DoModal answers when there is no template to make it from.
// The template is this program's own (DialogTest.rc).
#include "platform/AppEntry.h"
#include "platform/Dialog.h"
#include "platform/WinApp.h"
#include "support/WinePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace
{
// AfxWinInit wants the one application object.
CWinApp g_app;

const UINT kTemplate = 1; // DialogTest.rc
const UINT kNoSuchTemplate = 2;

constexpr UINT WM_MEASURE = WM_APP + 0x51;

// Notes where it is once its modal loop runs, then ends with IDOK.
class MeasuredDialog : public CDialog
{
public:
    explicit MeasuredDialog(UINT nIDTemplate) : CDialog(nIDTemplate) {}

    bool bInitDialog = false;
    bool bMeasured = false;
    RECT rcWindow = {};

protected:
    BOOL OnInitDialog() override
    {
        bInitDialog = true;
        CDialog::OnInitDialog();
        PostMessageW(m_hWnd, WM_MEASURE, 0, 0);
        return TRUE;
    }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message != WM_MEASURE)
            return CDialog::OnWndMsg(message, wParam, lParam, pResult);
        bMeasured = GetWindowRect(m_hWnd, &rcWindow) != FALSE;
        EndDialog(IDOK);
        *pResult = 0;
        return TRUE;
    }
};

// The desktop's work area, changed for as long as this lives. On Windows it is
// the whole desktop's, not this process's: hence RUN_SERIAL for this program.
class WorkAreaChange
{
public:
    explicit WorkAreaChange(RECT rcArea)
    {
        m_bSet = SystemParametersInfoW(SPI_GETWORKAREA, 0, &m_rcSaved, 0) &&
                 SystemParametersInfoW(SPI_SETWORKAREA, 0, &rcArea, 0);
    }
    ~WorkAreaChange()
    {
        if (m_bSet)
            SystemParametersInfoW(SPI_SETWORKAREA, 0, &m_rcSaved, 0);
    }
    WorkAreaChange(const WorkAreaChange&) = delete;
    WorkAreaChange& operator=(const WorkAreaChange&) = delete;

    bool IsSet() const { return m_bSet; }

private:
    RECT m_rcSaved = {};
    bool m_bSet = false;
};

// The module that resources come from, changed for as long as this lives.
class ResourceModuleChange
{
public:
    explicit ResourceModuleChange(HINSTANCE hModule) : m_hSaved(AfxGetResourceHandle())
    {
        AfxSetResourceHandle(hModule);
    }
    ~ResourceModuleChange() { AfxSetResourceHandle(m_hSaved); }
    ResourceModuleChange(const ResourceModuleChange&) = delete;
    ResourceModuleChange& operator=(const ResourceModuleChange&) = delete;

private:
    HINSTANCE m_hSaved;
};

class DialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(AfxWinInit(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL));
    }
};

// --- Centred in the work area: a taskbar at the top or on the left moves the
// area's origin, and the dialog goes with it.

struct WorkArea
{
    const char* name;
    RECT rc;
};

void PrintTo(const WorkArea& area, std::ostream* os)
{
    *os << area.name;
}

class DialogPlacementTest : public DialogTest, public ::testing::WithParamInterface<WorkArea>
{
};

TEST_P(DialogPlacementTest, CentredInTheWorkArea)
{
    const RECT rcArea = GetParam().rc;
    WorkAreaChange change(rcArea);
    ASSERT_TRUE(change.IsSet()) << "SPI_SETWORKAREA failed (" << GetLastError() << ")";
    RECT rcNow = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcNow, 0));
    ASSERT_TRUE(EqualRect(&rcArea, &rcNow)) << "the system didn't take the work area";

    MeasuredDialog dlg(kTemplate);
    EXPECT_EQ(IDOK, dlg.DoModal());
    ASSERT_TRUE(dlg.bMeasured);
    const RECT& rc = dlg.rcWindow;
    ASSERT_LT(rc.right - rc.left, rcArea.right - rcArea.left) << "the dialog doesn't fit";
    ASSERT_LT(rc.bottom - rc.top, rcArea.bottom - rcArea.top) << "the dialog doesn't fit";
    // Centres in doubled pixels: the halving may round either way.
    EXPECT_LE(std::abs((rc.left + rc.right) - (rcArea.left + rcArea.right)), 1)
        << "window from x " << rc.left << " to " << rc.right;
    EXPECT_LE(std::abs((rc.top + rc.bottom) - (rcArea.top + rcArea.bottom)), 1)
        << "window from y " << rc.top << " to " << rc.bottom;
}

INSTANTIATE_TEST_SUITE_P(Areas, DialogPlacementTest,
                         ::testing::Values(WorkArea{"OffTheOrigin", {100, 50, 700, 550}},
                                           WorkArea{"TaskbarOnTheLeft", {120, 0, 800, 600}},
                                           WorkArea{"TaskbarAtTheTop", {0, 80, 800, 600}}),
                         [](const ::testing::TestParamInfo<WorkArea>& info)
                         { return std::string(info.param.name); });

// --- No template: -1, and no window.

TEST_F(DialogTest, DoModalWithoutItsTemplateAnswersMinusOne)
{
    // A language library that has no dialog at all, loaded as the program loads one.
    HMODULE hLibrary =
        LoadLibraryExW(WinePath(KESTREL_SAT_NO_DIALOG).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, hLibrary) << "error " << GetLastError();
    struct Case
    {
        const char* name;
        HINSTANCE hModule;
        UINT nIDTemplate;
    };
    const Case cases[] = {
        {"an id this program lacks", GetModuleHandleW(nullptr), kNoSuchTemplate},
        {"a language library without dialogs", hLibrary, kTemplate},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResourceModuleChange change(c.hModule);
        MeasuredDialog dlg(c.nIDTemplate);
        EXPECT_EQ(-1, dlg.DoModal());
        EXPECT_FALSE(dlg.bInitDialog);
        EXPECT_EQ(nullptr, dlg.m_hWnd);
    }
    FreeLibrary(hLibrary);
}
} // namespace
