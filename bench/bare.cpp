// The floor for the program's found path: the same registry reads (open the
// setup key, walk its subkeys reading TargetVersion, else Version, and SP,
// stop at the first 4.0, close), the same static run-time, and nothing else.
#include <windows.h>

#include <cwchar>

namespace
{
bool ReadString(HKEY hKey, const wchar_t* name, wchar_t (&buffer)[128])
{
    DWORD type = REG_NONE;
    DWORD cb = sizeof(buffer) - sizeof(wchar_t);
    if (RegQueryValueExW(hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &cb) !=
            ERROR_SUCCESS ||
        cb < sizeof(wchar_t))
        return false;
    buffer[cb / sizeof(wchar_t)] = L'\0';
    return true;
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4", 0,
                      KEY_READ, &hKey) != ERROR_SUCCESS)
        return 1;
    bool found = false;
    for (DWORD i = 0; !found; ++i)
    {
        wchar_t name[256];
        DWORD cch = ARRAYSIZE(name);
        if (RegEnumKeyExW(hKey, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY hSub = nullptr;
        if (RegOpenKeyExW(hKey, name, 0, KEY_READ, &hSub) != ERROR_SUCCESS)
            continue;
        wchar_t version[128];
        if (ReadString(hSub, L"TargetVersion", version) || ReadString(hSub, L"Version", version))
        {
            DWORD sp = 0;
            DWORD type = REG_NONE;
            DWORD cb = sizeof(sp);
            RegQueryValueExW(hSub, L"SP", nullptr, &type, reinterpret_cast<BYTE*>(&sp), &cb);
            found = wcsncmp(version, L"4.0", 3) == 0;
        }
        RegCloseKey(hSub);
    }
    RegCloseKey(hKey);
    return found ? 0 : 1;
}
