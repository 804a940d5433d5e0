// Put into the program under test by a message hook, to read its window's icons.
// Wine can't carry WM_GETICON from one process to another (the answer is always
// null), so the probe asks inside the program's own process and leaves the
// answers as window properties, which any process can read.
#include <windows.h>

#include "IconProbe.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK
    KestrelIconProbeHook(int code, WPARAM wParam, LPARAM lParam)
{
    static const UINT kAsk = RegisterWindowMessageW(kIconProbeMessage);
    auto* pMsg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && pMsg->message == kAsk)
    {
        LRESULT big = SendMessageW(pMsg->hwnd, WM_GETICON, ICON_BIG, 0);
        LRESULT small = SendMessageW(pMsg->hwnd, WM_GETICON, ICON_SMALL, 0);
        SetPropW(pMsg->hwnd, kIconProbeBig, reinterpret_cast<HANDLE>(big));
        SetPropW(pMsg->hwnd, kIconProbeSmall, reinterpret_cast<HANDLE>(small));
        SetPropW(pMsg->hwnd, kIconProbeDone, reinterpret_cast<HANDLE>(1));
        pMsg->message = WM_NULL; // the program itself never sees the question
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
