// The program under test as a child process, watched from outside the way a
// user or a calling script would see it: its exit code and the windows it makes.
#pragma once

#include "support/Handles.h"
#include "support/WinePath.h"

#include <windows.h>

#include <string>
#include <vector>

// One run of a program. Window creation in the child is watched through an
// out-of-context window-event hook (the system tells us of every window the
// process creates, hidden or not) and, as a second witness, by polling the
// top-level windows for the child's process id. The child runs under this
// process as its debugger, so a crash fails the test at once, with the
// exception, instead of waiting for Wine's crash handler.
class ProgramRun
{
public:
    // Starts exe with its current directory in cwd (empty: ours), on the
    // desktop of that name ("WinSta0\\name"; empty: ours). Fails the test when
    // the process can't be started.
    ProgramRun(const std::wstring& exe, const std::wstring& cwd = L"",
               const std::wstring& desktop = L"");
    ~ProgramRun(); // ends the child if it still runs
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Started() const { return static_cast<bool>(m_process); }

    // Serves the child (its debug events, the hook's callbacks) and watches
    // its windows for waitMs; true when it ended meanwhile. Waits of the test's
    // own go through here: a child whose debugger doesn't answer stands still.
    bool PumpFor(DWORD waitMs);

    // Pumps our messages until the child ends; false when it is still running
    // after timeoutMs.
    bool WaitForExit(DWORD timeoutMs, DWORD* pExitCode);

    // The child's first visible top-level dialog (class #32770); null when the
    // child ends first or none shows within timeoutMs.
    HWND WaitForDialog(DWORD timeoutMs);

    // Every window of the child that either witness saw, with its class name.
    struct Seen
    {
        HWND hwnd;
        std::wstring className;
        bool topLevel;
        bool byHook; // the hook reported it (not only the poll)
    };
    const std::vector<Seen>& WindowsSeen() const { return m_seen; }
    std::wstring DescribeWindowsSeen() const;

    // The window's big and small icons as WM_GETICON gives them, asked inside
    // the child's process (see IconProbe.cpp); false when no answer came.
    bool ReadIcons(HWND hwnd, HICON* pBig, HICON* pSmall);

private:
    static void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG idObject,
                                    LONG idChild, DWORD, DWORD);
    static BOOL CALLBACK OnTopLevel(HWND hwnd, LPARAM lParam);
    void Note(HWND hwnd, bool topLevel, bool byHook);
    void PollTopLevel();
    void HandleDebugEvents();

    ScopedCloseHandle m_process;
    DWORD m_pid = 0;
    ScopedWinEventHook m_hook;
    std::vector<Seen> m_seen;
};

// A new empty folder under the temporary folder, removed with all it holds.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }
    // Names of the files and folders in it, sorted.
    std::vector<std::wstring> Entries() const;

private:
    std::wstring m_path;
};
