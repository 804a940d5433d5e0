// A modal run that plays a test's script inside the dialog's own loop: the
// script starts once the dialog is initialised, and the run then ends with
// kStillRunning unless the script ended it, or with kWatchdog when nothing
// ended it in time. The dialog calls ScriptedRunStart at the end of its
// OnInitDialog, lets ScriptedRunMessage see its messages first, and calls
// ScriptedRunDrain once DoModal has returned.
#pragma once

#include <windows.h>

// End codes that no dialog of the platform or the program gives.
constexpr INT_PTR kStillRunning = 0x5717; // the script had run and the dialog still ran
constexpr INT_PTR kWatchdog = 0x3d09;     // nothing ended the dialog in time

constexpr UINT WM_RUN_SCRIPT = WM_APP + 0x40;
constexpr UINT WM_SCRIPT_DONE = WM_APP + 0x41;
constexpr UINT_PTR kScriptWatchdogTimer = 0x4b57;

inline void ScriptedRunStart(HWND hWnd)
{
    SetTimer(hWnd, kScriptWatchdogTimer, 30000, nullptr);
    PostMessageW(hWnd, WM_RUN_SCRIPT, 0, 0);
}

// Handles the run's own messages for dialog, whose script (a function of the
// dialog, possibly empty) it plays; true when message was one of them.
template <class Dialog, class Script>
bool ScriptedRunMessage(Dialog& dialog, const Script& script, UINT message, WPARAM wParam,
                        LRESULT* pResult)
{
    switch (message)
    {
    case WM_RUN_SCRIPT:
    {
        // Queued once the script is done, also when it throws: the run ends
        // after the script however the script ends, and never in the middle
        // of a script that waits for messages itself.
        struct Done
        {
            HWND& hWnd;
            ~Done()
            {
                if (hWnd != nullptr)
                    PostMessageW(hWnd, WM_SCRIPT_DONE, 0, 0);
            }
        } done{dialog.m_hWnd};
        *pResult = 0;
        if (script)
            script(dialog);
        return true;
    }
    case WM_SCRIPT_DONE:
        dialog.EndDialog(static_cast<int>(kStillRunning));
        *pResult = 0;
        return true;
    case WM_TIMER:
        if (wParam != kScriptWatchdogTimer)
            return false;
        KillTimer(dialog.m_hWnd, kScriptWatchdogTimer);
        dialog.EndDialog(static_cast<int>(kWatchdog));
        *pResult = 0;
        return true;
    default:
        return false;
    }
}

// Removes what the script left in the queue when it ended the run itself.
inline void ScriptedRunDrain()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_RUN_SCRIPT, WM_SCRIPT_DONE, PM_REMOVE))
    {
    }
}
