// The message boxes that this thread shows while a catcher lives: the text of
// each is recorded and each is closed with OK as soon as it comes up, so that
// code which reports an error to the user can run inside a test. A hook on this
// thread sees each dialog (#32770) once its WM_INITDIALOG is done (a message box
// is activated before it has its text); one with a static control that holds
// text is taken for a message box (the dialogs the tests run have no static
// controls).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class MessageBoxCatcher
{
public:
    MessageBoxCatcher()
        : m_hHook(SetWindowsHookExW(WH_CALLWNDPROCRET, OnCallWndProcRet, nullptr,
                                    GetCurrentThreadId())),
          m_pPrevious(Current())
    {
        Current() = this;
    }
    ~MessageBoxCatcher()
    {
        Current() = m_pPrevious;
        if (m_hHook != nullptr)
            UnhookWindowsHookEx(m_hHook);
    }
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    bool Hooked() const { return m_hHook != nullptr; }
    // The text of each message box, in the order they came up.
    const std::vector<std::wstring>& Texts() const { return m_texts; }

private:
    static MessageBoxCatcher*& Current()
    {
        static thread_local MessageBoxCatcher* s_pCurrent = nullptr;
        return s_pCurrent;
    }

    static BOOL CALLBACK OnChild(HWND hwnd, LPARAM lParam)
    {
        wchar_t szClass[16] = L"";
        GetClassNameW(hwnd, szClass, ARRAYSIZE(szClass));
        wchar_t szText[512] = L"";
        if (lstrcmpiW(szClass, L"Static") == 0 && GetWindowTextW(hwnd, szText, ARRAYSIZE(szText)))
            reinterpret_cast<std::wstring*>(lParam)->append(szText);
        return TRUE;
    }

    static LRESULT CALLBACK OnCallWndProcRet(int nCode, WPARAM wParam, LPARAM lParam)
    {
        MessageBoxCatcher* pThis = Current();
        const auto* pMsg = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (nCode == HC_ACTION && pThis != nullptr && pMsg->message == WM_INITDIALOG)
        {
            const HWND hwnd = pMsg->hwnd;
            wchar_t szClass[16] = L"";
            GetClassNameW(hwnd, szClass, ARRAYSIZE(szClass));
            std::wstring text;
            if (lstrcmpW(szClass, L"#32770") == 0)
            {
                EnumChildWindows(hwnd, OnChild, reinterpret_cast<LPARAM>(&text));
                if (!text.empty())
                {
                    pThis->m_texts.push_back(text);
                    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                }
            }
        }
        return CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    HHOOK m_hHook;
    MessageBoxCatcher* m_pPrevious;
    std::vector<std::wstring> m_texts;
};
