// F1's road to the application, in this process: the notice's window gets
// WM_HELP, the platform turns it into the command ID_HELP for the main window
// (the notice itself), the notice's maps pass it on, and the application's map
// sends it to OnHelp. The notice is the program's own, with its resources; the
// application is the program's class with OnHelp recorded.
#include "app/kestrelApp.h"
#include "app/kestrelDlg.h"
#include "platform/AppEntry.h"
#include "platform/Dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

namespace
{
constexpr UINT WM_ASK_FOR_HELP = WM_APP + 0x52;

// The program's application class; OnHelp is counted, then runs as ever. The
// program's own theApp is linked in too: this object, made later, takes its
// place as the application while it lives.
class HelpRecordingApp : public CkestrelApp
{
public:
    int nHelp = 0;

    void OnHelp() override
    {
        ++nHelp;
        CkestrelApp::OnHelp();
    }
};

// The notice, which runs ask once its modal loop runs, then ends.
class NoticeAskingForHelp : public CkestrelDlg
{
public:
    explicit NoticeAskingForHelp(std::function<void(HWND)> ask) : m_ask(std::move(ask)) {}

protected:
    BOOL OnInitDialog() override
    {
        const BOOL bResult = CkestrelDlg::OnInitDialog();
        if (m_hWnd != nullptr)
            PostMessageW(m_hWnd, WM_ASK_FOR_HELP, 0, 0);
        return bResult;
    }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message != WM_ASK_FOR_HELP)
            return CkestrelDlg::OnWndMsg(message, wParam, lParam, pResult);
        m_ask(m_hWnd);
        EndDialog(IDCANCEL);
        *pResult = 0;
        return TRUE;
    }

private:
    std::function<void(HWND)> m_ask;
};

// Holds a key down in this thread's keyboard state, as GetKeyState sees it.
class HeldKey
{
public:
    explicit HeldKey(int vk)
    {
        GetKeyboardState(m_saved);
        BYTE state[256];
        memcpy(state, m_saved, sizeof(state));
        if (vk != 0)
            state[vk] |= 0x80;
        SetKeyboardState(state);
    }
    ~HeldKey() { SetKeyboardState(m_saved); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    BYTE m_saved[256] = {};
};

// What the system sends the window in front when F1 is pressed over it.
void SendHelpRequest(HWND hWnd)
{
    HELPINFO info = {};
    info.cbSize = sizeof(info);
    info.iContextType = HELPINFO_WINDOW;
    info.hItemHandle = hWnd;
    GetCursorPos(&info.MousePos);
    SendMessageW(hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

struct Request
{
    const char* name;
    int heldKey;     // 0: none
    bool mainWindow; // the notice is the application's main window
    int helpReached; // how often OnHelp ran
};

void PrintTo(const Request& request, std::ostream* os)
{
    *os << request.name;
}

const Request kRequests[] = {
    {"F1", 0, true, 1},
    {"ShiftF1", VK_SHIFT, true, 0},
    {"CtrlF1", VK_CONTROL, true, 0},
    {"AltF1", VK_MENU, true, 0},
    {"WithoutAMainWindow", 0, false, 0},
};

class HelpRouteTest : public ::testing::TestWithParam<Request>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(&m_app, AfxGetApp());
        ASSERT_TRUE(AfxWinInit(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL));
    }

    HelpRecordingApp m_app;
};

TEST_P(HelpRouteTest, ReachesTheApplicationsOnHelpOnlyForPlainF1)
{
    const Request& request = GetParam();
    bool bHeld = false;
    NoticeAskingForHelp dlg(
        [&](HWND hWnd)
        {
            HeldKey held(request.heldKey);
            bHeld = request.heldKey == 0 || GetKeyState(request.heldKey) < 0;
            SendHelpRequest(hWnd);
        });
    if (request.mainWindow)
        m_app.m_pMainWnd = &dlg;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_TRUE(bHeld) << "the key state didn't take";
    EXPECT_EQ(request.helpReached, m_app.nHelp);
    EXPECT_EQ(nullptr, m_app.m_pMainWnd);
}

INSTANTIATE_TEST_SUITE_P(Requests, HelpRouteTest, ::testing::ValuesIn(kRequests),
                         [](const ::testing::TestParamInfo<Request>& info)
                         { return std::string(info.param.name); });
} // namespace
