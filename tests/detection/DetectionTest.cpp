#include "detection/DotKestrel.h"
#include "support/ScratchRegistry.h"

#include <gtest/gtest.h>

namespace
{
const std::wstring kV4 = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4";

TEST(Probe, HandleCountAndAcl)
{
    ScratchRegistry reg;
    reg.SetString(kV4 + L"\\Full", L"Version", L"4.0.30319");
    DWORD before = ProcessHandleCount();
    HKEY h = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kV4.c_str(), 0, KEY_READ, &h);
    DWORD during = ProcessHandleCount();
    RegCloseKey(h);
    DWORD after = ProcessHandleCount();
    printf("rc=%ld before=%lu during=%lu after=%lu\n", rc, before, during, after);
    reg.DenyRead(kV4 + L"\\Full");
    h = nullptr;
    rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kV4 + L"\\Full").c_str(), 0, KEY_READ, &h);
    printf("denied open rc=%ld\n", rc);
    CString link, version;
    bool found = IsRequiredDotNetInstalled(&link, &version);
    printf("found=%d link=%ls version=%ls\n", found, link.GetString(), version.GetString());
    CString f;
    f.Format(L"%s SP %d", L"4.0", -3);
    printf("fmt=[%ls]\n", f.GetString());
}
} // namespace
