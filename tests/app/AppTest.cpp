// The whole program, started as its callers start it: a child process under
// Wine, with the framework's setup keys laid out in the machine's registry.
// What is checked is what a caller or a user can see: the exit code, the
// windows the process makes, the notice as it appears on the screen, and that
// nothing is left behind.
#include "DialogTemplate.h"
#include "MachineRegistry.h"
#include "ProgramRun.h"
#include "Screenshot.h"
#include "support/Handles.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
const DWORD kTimeoutMs = 30000;
const WORD kNoticeTemplate = 102;

std::wstring ProgramPath()
{
    return WinePath(KESTREL_EXE);
}

// The abbreviation that names the language library, as the program forms it
// for the user's UI language.
std::wstring LanguageAbbrev(LANGID langId)
{
    wchar_t abbrev[8] = {};
    GetLocaleInfoW(MAKELCID(langId, SORT_DEFAULT), LOCALE_SABBREVLANGNAME, abbrev,
                   ARRAYSIZE(abbrev));
    return abbrev;
}

std::wstring Join(const std::vector<std::wstring>& names)
{
    std::wstring text;
    for (const std::wstring& name : names)
        text += (text.empty() ? L"" : L", ") + name;
    return text;
}

std::wstring WindowText(HWND hwnd)
{
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, ARRAYSIZE(text));
    return text;
}

// Ends the notice with the cancel command, as a caller's automation would.
void EndByCancelCommand(HWND hwnd)
{
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
}

// Ends the notice the way its page's button does: the button's handler calls
// OnOK, as the OK command does.
void EndByOkCommand(HWND hwnd)
{
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
}

// Ends the notice as a user would, with Esc on the keyboard: the key's down and
// up messages, as the keyboard queues them, go to the notice's own thread, to
// its focus window (the notice itself when nothing in it has the focus). Real
// input would go to whichever window is in front, and other tests' dialogs
// come and go in front meanwhile.
void EndByEscKey(HWND hwnd)
{
    HWND hTarget = hwnd;
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &info) &&
        info.hwndFocus != nullptr && IsChild(hwnd, info.hwndFocus))
        hTarget = info.hwndFocus;
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(hTarget, WM_KEYDOWN, VK_ESCAPE, scan | 1);
    PostMessageW(hTarget, WM_KEYUP, VK_ESCAPE, scan | 1 | (LPARAM(1) << 30) | (LPARAM(1) << 31));
}

// Every test here uses the prefix's own HKLM (see MachineRegistry.h).
class ProgramTest : public ::testing::Test
{
protected:
    // Runs the program to its end without a window: its exit code.
    static void RunSilently(DWORD* pExitCode)
    {
        ProgramRun run(ProgramPath());
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForExit(kTimeoutMs, pExitCode)) << "still running";
        EXPECT_TRUE(run.WindowsSeen().empty()) << "windows made:\n" << run.DescribeWindowsSeen();
    }

    // Runs the program, waits for its notice and ends it with end: the exit code.
    static void RunAndEndTheNotice(void (*end)(HWND), DWORD* pExitCode)
    {
        ProgramRun run(ProgramPath());
        ASSERT_TRUE(run.Started());
        HWND hwnd = run.WaitForDialog(kTimeoutMs);
        ASSERT_NE(nullptr, hwnd) << "no notice; windows made:\n" << run.DescribeWindowsSeen();
        end(hwnd);
        ASSERT_TRUE(run.WaitForExit(kTimeoutMs, pExitCode))
            << "still running after the notice ended";
    }

    MachineRegistry reg;
};

// --- The framework is there: the program answers 0 and shows nothing. ---

struct Layout
{
    const char* name;
    std::function<void(MachineRegistry&)> build;
};

void Net40Full(MachineRegistry& reg)
{
    reg.SetString(L"Full", L"Version", L"4.0.30319");
}

const Layout kInstalled[] = {
    {"FullProfile", Net40Full},
    {"ClientProfileByTargetVersionWithServicePack",
     [](MachineRegistry& reg)
     {
         reg.SetString(L"Client", L"TargetVersion", L"4.0.0");
         reg.SetString(L"Client", L"Version", L"4.8.04084");
         reg.SetDword(L"Client", L"SP", 1);
     }},
    {"FullAfterAProfileWithoutVersion",
     [](MachineRegistry& reg)
     {
         reg.CreateKey(L"Client");
         Net40Full(reg);
     }},
};

const Layout kMissing[] = {
    {"NoSetupKey", [](MachineRegistry&) {}},
    {"EmptyV4Key", [](MachineRegistry& reg) { reg.CreateKey(L""); }},
    {"OnlyANewerFramework",
     [](MachineRegistry& reg) { reg.SetString(L"Full", L"Version", L"4.5.51209"); }},
    {"V4ValuesButNoProfile",
     [](MachineRegistry& reg) { reg.SetString(L"", L"Version", L"4.0.30319"); }},
};

void PrintTo(const Layout& layout, std::ostream* os)
{
    *os << layout.name;
}

template <typename T> std::string CaseName(const ::testing::TestParamInfo<T>& info)
{
    return info.param.name;
}

class InstalledTest : public ProgramTest, public ::testing::WithParamInterface<Layout>
{
};

TEST_P(InstalledTest, EndsWithZeroAndMakesNoWindow)
{
    GetParam().build(reg);
    DWORD exitCode = 0xDEAD;
    ASSERT_NO_FATAL_FAILURE(RunSilently(&exitCode));
    EXPECT_EQ(0u, exitCode);
}

INSTANTIATE_TEST_SUITE_P(Program, InstalledTest, ::testing::ValuesIn(kInstalled), CaseName<Layout>);

// --- The framework is missing: the notice shows; the answer is 1. ---

class MissingTest : public ProgramTest, public ::testing::WithParamInterface<Layout>
{
};

TEST_P(MissingTest, ShowsTheNoticeAndEndsWithOne)
{
    GetParam().build(reg);
    DWORD exitCode = 0xDEAD;
    ASSERT_NO_FATAL_FAILURE(RunAndEndTheNotice(EndByCancelCommand, &exitCode));
    EXPECT_EQ(1u, exitCode);
}

INSTANTIATE_TEST_SUITE_P(Program, MissingTest, ::testing::ValuesIn(kMissing), CaseName<Layout>);

// A framework installed in the other registry view only is not the program's:
// the 32-bit program reads WOW6432Node of a 64-bit system, the 64-bit one the
// 64-bit view. (Its own view, empty, is what `reg` made.)
TEST_F(ProgramTest, TheFrameworkInTheOtherRegistryViewOnlyGivesTheNotice)
{
    MachineRegistry other(MachineRegistry::kOtherView);
    Net40Full(other);
    DWORD exitCode = 0xDEAD;
    ASSERT_NO_FATAL_FAILURE(RunAndEndTheNotice(EndByCancelCommand, &exitCode));
    EXPECT_EQ(1u, exitCode);
}

// And the program's own view alone is enough, whatever the other one holds.
TEST_F(ProgramTest, TheFrameworkInItsOwnRegistryViewOnlyEndsWithZero)
{
    MachineRegistry other(MachineRegistry::kOtherView); // emptied
    Net40Full(reg);
    DWORD exitCode = 0xDEAD;
    ASSERT_NO_FATAL_FAILURE(RunSilently(&exitCode));
    EXPECT_EQ(0u, exitCode);
}

// OK says the user has read the notice, not that the framework is there.
TEST_F(ProgramTest, OkEndsTheNoticeWithOne)
{
    DWORD exitCode = 0xDEAD;
    ASSERT_NO_FATAL_FAILURE(RunAndEndTheNotice(EndByOkCommand, &exitCode));
    EXPECT_EQ(1u, exitCode);
}

TEST_F(ProgramTest, EscOnTheKeyboardEndsTheNoticeWithOne)
{
    DWORD exitCode = 0xDEAD;
    ASSERT_NO_FATAL_FAILURE(RunAndEndTheNotice(EndByEscKey, &exitCode));
    EXPECT_EQ(1u, exitCode);
}

// A desktop of the test's own, with this thread on it while it lives (the
// thread must have no window or hook yet).
class PrivateDesktop
{
public:
    PrivateDesktop()
        : m_name(L"kestrel-session-" + std::to_wstring(GetCurrentProcessId())),
          m_hPrevious(GetThreadDesktop(GetCurrentThreadId())),
          m_hDesktop(CreateDesktopW(m_name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr))
    {
        if (m_hDesktop == nullptr)
            ADD_FAILURE() << "CreateDesktopW failed (" << GetLastError() << ")";
        else if (!SetThreadDesktop(m_hDesktop))
            ADD_FAILURE() << "SetThreadDesktop failed (" << GetLastError() << ")";
        else
            m_bActive = true;
    }
    ~PrivateDesktop()
    {
        if (m_bActive)
            SetThreadDesktop(m_hPrevious);
        if (m_hDesktop != nullptr)
            CloseDesktop(m_hDesktop);
    }
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    bool Active() const { return m_bActive; }
    HDESK Get() const { return m_hDesktop; }
    // The name for STARTUPINFO's lpDesktop.
    std::wstring FullName() const { return L"WinSta0\\" + m_name; }

private:
    std::wstring m_name;
    HDESK m_hPrevious;
    HDESK m_hDesktop;
    bool m_bActive = false;
};

BOOL CALLBACK CountOwnWindow(HWND hwnd, LPARAM lParam)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId())
        ++*reinterpret_cast<int*>(lParam);
    return TRUE;
}

// A shut-down or log-off while the notice is up. Wine's session end
// (wineboot --end-session, as ExitWindowsEx runs it) sends WM_QUERYENDSESSION
// and WM_ENDSESSION to every top-level window of its desktop, then ends each
// process that is still there with exit code 0. The program must have ended
// with its own code by then. Program and wineboot run on a desktop of this
// test's own, so that no other test's window is asked.
TEST_F(ProgramTest, SessionEndWhileTheNoticeIsUpEndsWithOne)
{
    PrivateDesktop desktop;
    ASSERT_TRUE(desktop.Active());
    DWORD exitCode = 0xDEAD;
    {
        ProgramRun run(ProgramPath(), L"", desktop.FullName());
        ASSERT_TRUE(run.Started());
        HWND hwnd = run.WaitForDialog(kTimeoutMs);
        ASSERT_NE(nullptr, hwnd) << "no notice; windows made:\n" << run.DescribeWindowsSeen();
        // wineboot would end this process too if it had a window there.
        int nOwn = 0;
        EnumDesktopWindows(desktop.Get(), CountOwnWindow, reinterpret_cast<LPARAM>(&nOwn));
        ASSERT_EQ(0, nOwn) << "the test has windows on the session's desktop";

        std::wstring desktopName = desktop.FullName();
        std::wstring cmdLine = L"wineboot.exe --end-session --shutdown";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        si.lpDesktop = desktopName.data();
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessW(L"C:\\windows\\system32\\wineboot.exe", cmdLine.data(), nullptr,
                                   nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            << "wineboot not started (" << GetLastError() << ")";
        const ScopedCloseHandle thread(pi.hThread), process(pi.hProcess);
        // The program's debug events are ours to serve meanwhile.
        const DWORD start = GetTickCount();
        while (WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT &&
               GetTickCount() - start < kTimeoutMs)
            run.PumpFor(20);
        DWORD wineboot = 0xDEAD;
        GetExitCodeProcess(process.Get(), &wineboot);
        EXPECT_EQ(0u, wineboot) << "the session did not end";
        ASSERT_TRUE(run.WaitForExit(kTimeoutMs, &exitCode)) << "still running after the session";
    }
    EXPECT_EQ(1u, exitCode);
}

// The notice as the user sees it, measured against template 102 as the program
// file holds it.
TEST_F(ProgramTest, NoticeWindowIsTheTemplatesFixedCentredDialog)
{
    DialogTemplate tpl;
    ASSERT_TRUE(ReadDialogTemplate(ProgramPath(), kNoticeTemplate, &tpl));
    ASSERT_FALSE(tpl.caption.empty());

    ProgramRun run(ProgramPath());
    ASSERT_TRUE(run.Started());
    HWND hwnd = run.WaitForDialog(kTimeoutMs);
    ASSERT_NE(nullptr, hwnd);
    EXPECT_TRUE(run.WindowsSeen().front().byHook) << "the window-event hook saw nothing";

    EXPECT_EQ(tpl.caption, WindowText(hwnd));

    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
    EXPECT_EQ(static_cast<DWORD>(WS_CAPTION), style & WS_CAPTION);
    EXPECT_EQ(0u, style & WS_SYSMENU) << "system menu and close box";
    EXPECT_EQ(0u, style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_EQ(0u, style & WS_THICKFRAME) << "resizable";
    EXPECT_EQ(0u, style & WS_CHILD);
    EXPECT_EQ(static_cast<DWORD>(WS_EX_APPWINDOW), exStyle & WS_EX_APPWINDOW)
        << "no taskbar button";
    EXPECT_EQ(nullptr, GetWindow(hwnd, GW_OWNER));

    HICON hBig = nullptr, hSmall = nullptr;
    ASSERT_TRUE(run.ReadIcons(hwnd, &hBig, &hSmall));
    EXPECT_NE(nullptr, hBig);
    EXPECT_NE(nullptr, hSmall);

    RECT rc;
    ASSERT_TRUE(GetWindowRect(hwnd, &rc));
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_NEAR((work.left + work.right) / 2.0, (rc.left + rc.right) / 2.0, 2.0);
    EXPECT_NEAR((work.top + work.bottom) / 2.0, (rc.top + rc.bottom) / 2.0, 2.0);

    // The size in pixels follows the template's font: a hidden copy of the
    // dialog made here from the same template converts the dialog units.
    std::vector<BYTE> copy = tpl.bytes;
    *reinterpret_cast<DWORD*>(copy.data() + (tpl.extended ? 12 : 0)) &= ~WS_VISIBLE;
    RECT units = {0, 0, tpl.cx, tpl.cy};
    RECT refWindow;
    {
        const ScopedWindow ref(CreateDialogIndirectParamW(
            GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), nullptr,
            nullptr, 0));
        ASSERT_TRUE(ref);
        ASSERT_TRUE(MapDialogRect(ref.Get(), &units));
        GetWindowRect(ref.Get(), &refWindow);
    }
    RECT client;
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_NEAR(units.right, client.right, 2) << "client width for " << tpl.cx << " units";
    EXPECT_NEAR(units.bottom, client.bottom, 2) << "client height for " << tpl.cy << " units";
    EXPECT_EQ(refWindow.right - refWindow.left, rc.right - rc.left);
    EXPECT_EQ(refWindow.bottom - refWindow.top, rc.bottom - rc.top);

    // Give it a moment to paint, then keep a picture for a person to look at.
    EXPECT_FALSE(run.PumpFor(500)) << "the notice ended by itself";
    RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_TRUE(SaveScreenBmp(rc, WinePath(KESTREL_ARTIFACTS "/notice-window.bmp")));
    EXPECT_TRUE(SaveScreenBmp(screen, WinePath(KESTREL_ARTIFACTS "/notice-desktop.bmp")));

    EndByCancelCommand(hwnd);
    DWORD exitCode = 0xDEAD;
    ASSERT_TRUE(run.WaitForExit(kTimeoutMs, &exitCode));
    EXPECT_EQ(1u, exitCode);
}

// --- Nothing stays behind: no settings key, no file beside the program or in
// the current folder. ---

class LeavesNothingTest : public ProgramTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LeavesNothingTest, NoSettingsKeyAndNoFiles)
{
    const bool installed = GetParam();
    if (installed)
        Net40Full(reg);
    const wchar_t* kSettingsKey = L"Software\\kestrel";
    SHDeleteKeyW(HKEY_CURRENT_USER, kSettingsKey);
    ASSERT_FALSE(UserKeyExists(kSettingsKey));

    TempFolder programFolder;
    TempFolder currentFolder;
    ASSERT_TRUE(CopyFileW(ProgramPath().c_str(), (programFolder / L"kestrel.exe").c_str(), TRUE));
    {
        ProgramRun run(programFolder / L"kestrel.exe", currentFolder.Path());
        ASSERT_TRUE(run.Started());
        if (!installed)
        {
            HWND hwnd = run.WaitForDialog(kTimeoutMs);
            ASSERT_NE(nullptr, hwnd);
            EndByCancelCommand(hwnd);
        }
        DWORD exitCode = 0xDEAD;
        ASSERT_TRUE(run.WaitForExit(kTimeoutMs, &exitCode));
        EXPECT_EQ(installed ? 0u : 1u, exitCode);
    }
    EXPECT_FALSE(UserKeyExists(kSettingsKey));
    EXPECT_EQ(L"kestrel.exe", Join(programFolder.Entries()));
    EXPECT_EQ(L"", Join(currentFolder.Entries()));
}

INSTANTIATE_TEST_SUITE_P(Program, LeavesNothingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "FrameworkInstalled" : "NoticeShown"; });

// --- A language library beside the program supplies the resources. ---

struct Satellite
{
    const char* name;
    const char* dll;           // the library to put beside the copy of the program
    bool namedForUserLanguage; // else for a language that is neither the user's nor the system's
    bool noticeShows;          // false: the library lacks a template 102 that can be loaded
    bool templateFromLibrary;  // the window is the library's template, else the program's
    std::vector<BYTE> dialog102 = {}; // written into the copy as template 102, if any
};

const Satellite kSatellites[] = {
    {"WithoutTheNoticeTemplate", KESTREL_SAT_NO_DIALOG, true, false, false},
    {"WithItsOwnTemplate", KESTREL_SAT_CAPTION, true, true, true},
    {"ForAnotherLanguage", KESTREL_SAT_CAPTION, false, true, false},
    // Shown all the same, as the system shows such a template.
    {"WithATemplateWithoutWS_VISIBLE", KESTREL_SAT_HIDDEN, true, true, true},
    // Two bytes, the last of a page: too short for any template's header.
    {"WithATemplateTooShortForItsHeader", KESTREL_SAT_NO_DIALOG, true, false, false, {0x01, 0x00}},
};

void PrintTo(const Satellite& sat, std::ostream* os)
{
    *os << sat.name;
}

class SatelliteTest : public ProgramTest, public ::testing::WithParamInterface<Satellite>
{
};

TEST_P(SatelliteTest, DecidesWhatTheNoticeIs)
{
    const Satellite& sat = GetParam();
    const std::wstring user = LanguageAbbrev(GetUserDefaultUILanguage());
    ASSERT_FALSE(user.empty());
    std::wstring abbrev = user;
    if (!sat.namedForUserLanguage)
    {
        abbrev = LanguageAbbrev(MAKELANGID(LANG_ICELANDIC, SUBLANG_DEFAULT));
        const LANGID mine[] = {
            GetUserDefaultUILanguage(), GetSystemDefaultUILanguage(),
            MAKELANGID(PRIMARYLANGID(GetUserDefaultUILanguage()), SUBLANG_DEFAULT),
            MAKELANGID(PRIMARYLANGID(GetSystemDefaultUILanguage()), SUBLANG_DEFAULT)};
        for (LANGID id : mine)
        {
            if (LanguageAbbrev(id) == abbrev)
                GTEST_SKIP() << "Icelandic is this machine's own language";
        }
    }

    TempFolder folder;
    const std::wstring exe = folder / L"kestrel.exe";
    const std::wstring dll = folder / (L"kestrel" + abbrev + L".dll");
    ASSERT_TRUE(CopyFileW(ProgramPath().c_str(), exe.c_str(), TRUE));
    ASSERT_TRUE(CopyFileW(WinePath(sat.dll).c_str(), dll.c_str(), TRUE));
    if (!sat.dialog102.empty())
    {
        ASSERT_TRUE(WriteDialogTemplate(dll, kNoticeTemplate, sat.dialog102));
    }

    DialogTemplate expected;
    if (sat.noticeShows)
    {
        ASSERT_TRUE(
            ReadDialogTemplate(sat.templateFromLibrary ? dll : exe, kNoticeTemplate, &expected));
        DialogTemplate other;
        ASSERT_TRUE(
            ReadDialogTemplate(sat.templateFromLibrary ? exe : dll, kNoticeTemplate, &other));
        ASSERT_NE(expected.caption, other.caption) << "the two templates can't be told apart";
    }

    ProgramRun run(exe, folder.Path());
    ASSERT_TRUE(run.Started());
    DWORD exitCode = 0xDEAD;
    if (sat.noticeShows)
    {
        HWND hwnd = run.WaitForDialog(kTimeoutMs);
        ASSERT_NE(nullptr, hwnd) << "windows made:\n" << run.DescribeWindowsSeen();
        EXPECT_EQ(expected.caption, WindowText(hwnd));
        // The icon comes from the same module as the template; the test
        // library has none, and the notice then simply has no icon.
        HICON hBig = nullptr, hSmall = nullptr;
        ASSERT_TRUE(run.ReadIcons(hwnd, &hBig, &hSmall));
        if (sat.templateFromLibrary)
        {
            EXPECT_EQ(nullptr, hBig);
            EXPECT_EQ(nullptr, hSmall);
        }
        else
        {
            EXPECT_NE(nullptr, hBig);
            EXPECT_NE(nullptr, hSmall);
        }
        EndByCancelCommand(hwnd);
        ASSERT_TRUE(run.WaitForExit(kTimeoutMs, &exitCode));
    }
    else
    {
        ASSERT_TRUE(run.WaitForExit(kTimeoutMs, &exitCode)) << "still running";
        EXPECT_TRUE(run.WindowsSeen().empty()) << "windows made:\n" << run.DescribeWindowsSeen();
    }
    EXPECT_EQ(1u, exitCode);
}

INSTANTIATE_TEST_SUITE_P(Program, SatelliteTest, ::testing::ValuesIn(kSatellites),
                         CaseName<Satellite>);

// The library is loaded as data: one with code, whose entry point would leave
// a file beside it, gives the notice its template and leaves nothing.
TEST_F(ProgramTest, LanguageLibrarysCodeNeverRuns)
{
    const std::wstring abbrev = LanguageAbbrev(GetUserDefaultUILanguage());
    ASSERT_FALSE(abbrev.empty());
    const std::wstring name = L"kestrel" + abbrev + L".dll";
    const std::wstring library = WinePath(KESTREL_SAT_WITH_CODE);

    // Loaded as code, here, the library does leave its file.
    {
        TempFolder folder;
        ASSERT_TRUE(CopyFileW(library.c_str(), (folder / name).c_str(), TRUE));
        ASSERT_TRUE(ScopedModule(LoadLibraryW((folder / name).c_str())))
            << "LoadLibraryW failed (" << GetLastError() << ")";
        ASSERT_EQ(name + L", " + name + L".ran", Join(folder.Entries()));
    }

    TempFolder folder;
    const std::wstring exe = folder / L"kestrel.exe";
    ASSERT_TRUE(CopyFileW(ProgramPath().c_str(), exe.c_str(), TRUE));
    ASSERT_TRUE(CopyFileW(library.c_str(), (folder / name).c_str(), TRUE));
    DialogTemplate expected;
    ASSERT_TRUE(ReadDialogTemplate(folder / name, kNoticeTemplate, &expected));
    {
        ProgramRun run(exe, folder.Path());
        ASSERT_TRUE(run.Started());
        HWND hwnd = run.WaitForDialog(kTimeoutMs);
        ASSERT_NE(nullptr, hwnd) << "windows made:\n" << run.DescribeWindowsSeen();
        EXPECT_EQ(expected.caption, WindowText(hwnd)) << "the library was not used";
        EndByCancelCommand(hwnd);
        DWORD exitCode = 0xDEAD;
        ASSERT_TRUE(run.WaitForExit(kTimeoutMs, &exitCode));
        EXPECT_EQ(1u, exitCode);
    }
    EXPECT_EQ(L"kestrel.exe, " + name, Join(folder.Entries()));
}

// --- The platform's start-up without an application object. ---

TEST(StartUpTest, WithoutAnApplicationObjectEndsWithMinusOne)
{
    ProgramRun run(WinePath(KESTREL_NO_APP_EXE));
    ASSERT_TRUE(run.Started());
    DWORD exitCode = 0;
    ASSERT_TRUE(run.WaitForExit(kTimeoutMs, &exitCode)) << "still running";
    EXPECT_EQ(0xFFFFFFFFu, exitCode);
    EXPECT_TRUE(run.WindowsSeen().empty()) << "windows made:\n" << run.DescribeWindowsSeen();
}
} // namespace
