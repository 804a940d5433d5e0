// Imports GetTickCount64, which Windows XP's kernel32 doesn't export.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#include <windows.h>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrev, LPSTR pCmdLine, int nShow)
{
    (void)hInstance;
    (void)hPrev;
    (void)pCmdLine;
    (void)nShow;
    return (int)(GetTickCount64() & 1);
}
