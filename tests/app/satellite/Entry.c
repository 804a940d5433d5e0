/* The code of a language library that has some: when its entry point runs, it
   leaves an empty file beside the library (its own file name with ".ran"
   added), so that a test can tell whether a program ran the library's code. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved)
{
    (void)pReserved;
    if (dwReason == DLL_PROCESS_ATTACH)
    {
        wchar_t szPath[MAX_PATH + 4];
        const DWORD cch = GetModuleFileNameW(hInstance, szPath, MAX_PATH);
        if (cch > 0 && cch < MAX_PATH)
        {
            lstrcatW(szPath, L".ran");
            HANDLE hFile = CreateFileW(szPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, NULL);
            if (hFile != INVALID_HANDLE_VALUE)
                CloseHandle(hFile);
        }
    }
    return TRUE;
}
