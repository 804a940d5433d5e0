// Owners for the handles that tests open, one type per kind (the registry key's
// owner is the program's own, ScopedKey). Each closes its handle when its scope
// ends, so a failed ASSERT leaves nothing open behind it.
#pragma once

#include "platform/Handles.h"

#include <windows.h>

#include <objbase.h>

// A key opened below hParent; empty when it doesn't open, and *pResult (when
// given) says why.
inline ScopedKey OpenKey(HKEY hParent, const wchar_t* pszPath, REGSAM sam, LONG* pResult = nullptr)
{
    HKEY hKey = nullptr;
    const LONG rc = RegOpenKeyExW(hParent, pszPath, 0, sam, &hKey);
    if (pResult != nullptr)
        *pResult = rc;
    return ScopedKey(rc == ERROR_SUCCESS ? hKey : nullptr);
}

using ScopedModule = ScopedHandle<HMODULE, &FreeLibrary>;
// Files, threads, processes. Files fail with INVALID_HANDLE_VALUE, not null:
// hand one over only once it is checked; likewise a search handle.
using ScopedCloseHandle = ScopedHandle<HANDLE, &CloseHandle>;
using ScopedFind = ScopedHandle<HANDLE, &FindClose>;
using ScopedWindow = ScopedHandle<HWND, &DestroyWindow>;
using ScopedHook = ScopedHandle<HHOOK, &UnhookWindowsHookEx>;
using ScopedWinEventHook = ScopedHandle<HWINEVENTHOOK, &UnhookWinEvent>;
using ScopedIcon = ScopedHandle<HICON, &DestroyIcon>;
using ScopedBitmap = ScopedHandle<HBITMAP, &DeleteObject>;
using ScopedMemoryDC = ScopedHandle<HDC, &DeleteDC>;

inline int ReleaseScreenDC(HDC hdc)
{
    return ReleaseDC(nullptr, hdc);
}
// The screen's device context, from GetDC(nullptr).
using ScopedScreenDC = ScopedHandle<HDC, &ReleaseScreenDC>;

// COM on this thread for the owner's lifetime. Declare it before the COM
// objects it serves, so that they are released before COM goes.
class ScopedComInit
{
public:
    explicit ScopedComInit(DWORD dwCoInit = COINIT_APARTMENTTHREADED) noexcept
        : m_hr(CoInitializeEx(nullptr, dwCoInit))
    {
    }
    ~ScopedComInit()
    {
        // S_FALSE too: COM was already on, and each success is undone once.
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    ScopedComInit(const ScopedComInit&) = delete;
    ScopedComInit& operator=(const ScopedComInit&) = delete;

    HRESULT Result() const noexcept { return m_hr; }

private:
    HRESULT m_hr;
};
