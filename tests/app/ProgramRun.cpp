#include "ProgramRun.h"

#include "IconProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace
{
// The hook's callback has no context of its own: it finds its run by the hook.
std::vector<std::pair<HWINEVENTHOOK, ProgramRun*>> g_runs;

std::wstring ClassOf(HWND hwnd)
{
    wchar_t name[256];
    int n = GetClassNameW(hwnd, name, ARRAYSIZE(name));
    return n > 0 ? std::wstring(name, n) : std::wstring(L"(gone)");
}

std::atomic<unsigned> g_folderCounter{0};

void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW fd;
    HANDLE hFind = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (hFind != INVALID_HANDLE_VALUE)
    {
        // Closed before the folder itself is removed.
        const ScopedFind find(hFind);
        do
        {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = path + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(find.Get(), &fd));
    }
    RemoveDirectoryW(path.c_str());
}
} // namespace

ProgramRun::ProgramRun(const std::wstring& exe, const std::wstring& cwd,
                       const std::wstring& desktop)
{
    std::wstring cmdLine = L"\"" + exe + L"\"";
    std::wstring desktopName = desktop;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    if (!desktopName.empty())
        si.lpDesktop = desktopName.data();
    PROCESS_INFORMATION pi = {};
    // Suspended, so that the hook is in place before the child can make anything.
    if (!CreateProcessW(exe.c_str(), cmdLine.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | DEBUG_ONLY_THIS_PROCESS, nullptr,
                        cwd.empty() ? nullptr : cwd.c_str(), &si, &pi))
    {
        ADD_FAILURE() << "CreateProcessW failed (" << GetLastError() << ")";
        return;
    }
    const ScopedCloseHandle thread(pi.hThread);
    m_process.Reset(pi.hProcess);
    m_pid = pi.dwProcessId;
    m_hook.Reset(SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnWinEvent,
                                 m_pid, 0, WINEVENT_OUTOFCONTEXT));
    if (!m_hook)
        ADD_FAILURE() << "SetWinEventHook failed (" << GetLastError() << ")";
    else
        g_runs.emplace_back(m_hook.Get(), this);
    ResumeThread(thread.Get());
}

ProgramRun::~ProgramRun()
{
    // The owners close the process handle and end the hook after this.
    if (m_process && WaitForSingleObject(m_process.Get(), 0) == WAIT_TIMEOUT)
    {
        TerminateProcess(m_process.Get(), 0xDEAD);
        WaitForSingleObject(m_process.Get(), 10000);
    }
    if (m_hook)
    {
        g_runs.erase(std::remove_if(g_runs.begin(), g_runs.end(),
                                    [this](const auto& run) { return run.second == this; }),
                     g_runs.end());
    }
}

void CALLBACK ProgramRun::OnWinEvent(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG idObject,
                                     LONG idChild, DWORD, DWORD)
{
    if (event != EVENT_OBJECT_CREATE || idObject != OBJID_WINDOW || idChild != CHILDID_SELF ||
        hwnd == nullptr)
        return;
    for (const auto& run : g_runs)
    {
        if (run.first == hook)
        {
            HWND hParent = GetAncestor(hwnd, GA_PARENT);
            run.second->Note(hwnd, hParent == nullptr || hParent == GetDesktopWindow(), true);
        }
    }
}

BOOL CALLBACK ProgramRun::OnTopLevel(HWND hwnd, LPARAM lParam)
{
    auto* self = reinterpret_cast<ProgramRun*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == self->m_pid)
        self->Note(hwnd, true, false);
    return TRUE;
}

void ProgramRun::Note(HWND hwnd, bool topLevel, bool byHook)
{
    for (Seen& seen : m_seen)
    {
        if (seen.hwnd == hwnd)
        {
            seen.byHook = seen.byHook || byHook;
            return;
        }
    }
    m_seen.push_back({hwnd, ClassOf(hwnd), topLevel, byHook});
}

void ProgramRun::PollTopLevel()
{
    EnumWindows(OnTopLevel, reinterpret_cast<LPARAM>(this));
}

bool ProgramRun::PumpFor(DWORD waitMs)
{
    const DWORD start = GetTickCount();
    for (;;)
    {
        HandleDebugEvents();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        PollTopLevel();
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= waitMs)
            return false;
        // Short slices: a window that lives only briefly is still caught by the poll.
        DWORD slice = std::min<DWORD>(waitMs - elapsed, 5);
        const HANDLE hProcess = m_process.Get();
        DWORD rc = MsgWaitForMultipleObjects(1, &hProcess, FALSE, slice, QS_ALLINPUT);
        if (rc == WAIT_OBJECT_0)
        {
            // Events the child raised just before it ended may still be queued.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            return true;
        }
    }
}

void ProgramRun::HandleDebugEvents()
{
    DEBUG_EVENT ev;
    while (WaitForDebugEvent(&ev, 0))
    {
        DWORD status = DBG_CONTINUE;
        switch (ev.dwDebugEventCode)
        {
        // The debugger is handed a file handle for each image; none is used,
        // so each is closed as it comes.
        case CREATE_PROCESS_DEBUG_EVENT:
            if (ev.u.CreateProcessInfo.hFile != nullptr)
                CloseHandle(ev.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (ev.u.LoadDll.hFile != nullptr)
                CloseHandle(ev.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
        {
            const EXCEPTION_RECORD& rec = ev.u.Exception.ExceptionRecord;
            // The loader's breakpoint for the debugger; the program's own
            // exceptions go back to its handlers.
            if (rec.ExceptionCode == EXCEPTION_BREAKPOINT)
                break;
            status = DBG_EXCEPTION_NOT_HANDLED;
            if (!ev.u.Exception.dwFirstChance)
            {
                ADD_FAILURE() << "the program crashed: exception 0x" << std::hex
                              << rec.ExceptionCode << " at 0x"
                              << reinterpret_cast<uintptr_t>(rec.ExceptionAddress);
                TerminateProcess(m_process.Get(), rec.ExceptionCode);
            }
            break;
        }
        default:
            break;
        }
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
    }
}

bool ProgramRun::ReadIcons(HWND hwnd, HICON* pBig, HICON* pSmall)
{
    const ScopedModule probe(LoadLibraryW(WinePath(KESTREL_ICON_PROBE).c_str()));
    auto proc = probe ? reinterpret_cast<HOOKPROC>(
                            reinterpret_cast<void*>(GetProcAddress(probe.Get(), kIconProbeHook)))
                      : nullptr;
    if (proc == nullptr)
    {
        ADD_FAILURE() << "icon probe not loaded (" << GetLastError() << ")";
        return false;
    }
    bool answered = false;
    if (const ScopedHook hook(SetWindowsHookExW(WH_GETMESSAGE, proc, probe.Get(),
                                                GetWindowThreadProcessId(hwnd, nullptr)));
        hook)
    {
        PostMessageW(hwnd, RegisterWindowMessageW(kIconProbeMessage), 0, 0);
        for (int i = 0; i < 500 && !answered; ++i)
        {
            answered = GetPropW(hwnd, kIconProbeDone) != nullptr;
            if (!answered && PumpFor(10))
                break; // the child ended
        }
    }
    else
    {
        ADD_FAILURE() << "SetWindowsHookExW failed (" << GetLastError() << ")";
    }
    if (answered)
    {
        *pBig = static_cast<HICON>(GetPropW(hwnd, kIconProbeBig));
        *pSmall = static_cast<HICON>(GetPropW(hwnd, kIconProbeSmall));
    }
    return answered;
}

bool ProgramRun::WaitForExit(DWORD timeoutMs, DWORD* pExitCode)
{
    if (!m_process || !PumpFor(timeoutMs))
        return false;
    return GetExitCodeProcess(m_process.Get(), pExitCode) != FALSE;
}

HWND ProgramRun::WaitForDialog(DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (m_process)
    {
        PollTopLevel();
        for (const Seen& seen : m_seen)
        {
            if (seen.topLevel && seen.className == L"#32770" && IsWindowVisible(seen.hwnd))
                return seen.hwnd;
        }
        if (GetTickCount() - start >= timeoutMs || PumpFor(20))
            return nullptr;
    }
    return nullptr;
}

std::wstring ProgramRun::DescribeWindowsSeen() const
{
    std::wstring text;
    for (const Seen& seen : m_seen)
    {
        wchar_t line[64];
        swprintf(line, ARRAYSIZE(line), L"%p ", static_cast<void*>(seen.hwnd));
        text += line + seen.className + (seen.topLevel ? L" (top-level)\n" : L"\n");
    }
    return text;
}

TempFolder::TempFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_path = std::wstring(temp) + L"kestrel-app-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(g_folderCounter++);
    RemoveTree(m_path);
    if (!CreateDirectoryW(m_path.c_str(), nullptr))
        ADD_FAILURE() << "CreateDirectoryW failed (" << GetLastError() << ")";
}

TempFolder::~TempFolder()
{
    RemoveTree(m_path);
}

std::vector<std::wstring> TempFolder::Entries() const
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE hFind = FindFirstFileW((m_path + L"\\*").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    const ScopedFind find(hFind);
    do
    {
        std::wstring name = fd.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(find.Get(), &fd));
    std::sort(names.begin(), names.end());
    return names;
}
