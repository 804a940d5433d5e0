// What the detection tests share: the registry paths the detector reads, a
// detector whose fields the tests can see, and the layouts a real machine has.
#pragma once

#include "detection/DotKestrel.h"
#include "support/ScratchRegistry.h"

#include <string>

inline const std::wstring kNdp = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP";
inline const std::wstring kV4 = kNdp + L"\\v4";
inline constexpr wchar_t kDownloadLink[] =
    L"https://www.microsoft.com/download/en/details.aspx?id=24872";

inline std::wstring V4(const std::wstring& subkey)
{
    return kV4 + L"\\" + subkey;
}

inline std::wstring Text(const CString& s)
{
    return std::wstring(s.GetString(), s.GetLength());
}

// The detector with its fields in the open.
class Detector : public qor::CDotKestrel
{
public:
    using qor::CDotKestrel::CDotKestrel;
    using qor::CDotKestrel::m_hKey;
    using qor::CDotKestrel::m_nServicePack;
    using qor::CDotKestrel::m_strVersion;
};

// .NET Framework 4.0 as its installer leaves it.
inline void InstallNet40(ScratchRegistry& reg)
{
    for (const wchar_t* profile : {L"Client", L"Full"})
    {
        std::wstring key = V4(profile);
        reg.SetDword(key, L"Install", 1);
        reg.SetString(key, L"InstallPath",
                      L"C:\\Windows\\Microsoft.NET\\Framework64\\v4.0.30319\\");
        reg.SetDword(key, L"Servicing", 0);
        reg.SetDword(key, L"SP", 0);
        reg.SetString(key, L"Version", L"4.0.30319");
        reg.SetDword(key + L"\\1033", L"Install", 1);
        reg.SetString(key + L"\\1033", L"Version", L"4.0.30319");
    }
}

// A later 4.x (4.8): "Version" names 4.8, "TargetVersion" the 4.0 it stands in for.
inline void InstallNet48(ScratchRegistry& reg)
{
    for (const wchar_t* profile : {L"Client", L"Full"})
    {
        std::wstring key = V4(profile);
        reg.SetDword(key, L"Install", 1);
        reg.SetString(key, L"InstallPath",
                      L"C:\\Windows\\Microsoft.NET\\Framework64\\v4.0.30319\\");
        reg.SetDword(key, L"Release", 528049);
        reg.SetDword(key, L"Servicing", 0);
        reg.SetString(key, L"TargetVersion", L"4.0.0");
        reg.SetString(key, L"Version", L"4.8.09037");
        reg.SetDword(key + L"\\1033", L"Release", 528049);
        reg.SetString(key + L"\\1033", L"Version", L"4.8.09037");
    }
    reg.SetString(kNdp + L"\\v4.0", nullptr, L"deprecated");
}

// Only frameworks before 4: 2.0, 3.0 and 3.5; no v4 key.
inline void InstallOlderFrameworks(ScratchRegistry& reg)
{
    struct
    {
        const wchar_t* key;
        const wchar_t* version;
        DWORD sp;
    } const frameworks[] = {{L"v2.0.50727", L"2.0.50727.4927", 2},
                            {L"v3.0", L"3.0.30729.4926", 2},
                            {L"v3.5", L"3.5.30729.4926", 1}};
    for (const auto& fw : frameworks)
    {
        std::wstring key = kNdp + L"\\" + fw.key;
        reg.SetDword(key, L"Install", 1);
        reg.SetDword(key, L"SP", fw.sp);
        reg.SetString(key, L"Version", fw.version);
    }
    reg.CreateKey(kNdp + L"\\CDF");
}
