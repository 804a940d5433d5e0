#include "DotKestrel.h"

#include "platform/Handles.h"

namespace
{
const wchar_t kRequiredVersion[] = L"4.0";
const int kMinServicePack = 0;
// Kept 8-bit; handed out as UTF-16.
const char kDownloadLink[] = "https://www.microsoft.com/download/en/details.aspx?id=24872";

const DWORD kMaxValueBytes = 256;   // the most a version value may hold
const DWORD kMaxKeyNameChars = 256; // 255 characters and the terminator
} // namespace

bool IsRequiredDotNetInstalled(CString* pLink, CString* pVersion)
{
    CString strRequired(kRequiredVersion);
    qor::CDotKestrel detector(strRequired, kMinServicePack);
    if (pVersion != nullptr)
        *pVersion = qor::CDotKestrel::FormatVersion(strRequired, kMinServicePack);

    if (detector.Open())
    {
        bool bFound = detector.FindInstalled();
        // Closed here by the rule, not by a scope: right after the walk, match or not.
        RegCloseKey(detector.m_hKey);
        if (bFound)
            return true;
    }
    *pLink = kDownloadLink;
    return false;
}

namespace qor
{

CDotKestrel::CDotKestrel(CString strVersion, int nServicePack)
    : m_strVersion(strVersion), m_nServicePack(nServicePack), m_hKey(nullptr)
{
}

CDotKestrel::~CDotKestrel() = default;

CString CDotKestrel::GetSetupKeyPath() const
{
    if (m_strVersion.Find(L"4.0") == 0)
        return CString(L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4");
    return CString(L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP");
}

bool CDotKestrel::Open()
{
    LONG lResult;
    {
        CString strPath = GetSetupKeyPath();
        lResult = RegOpenKeyExW(HKEY_LOCAL_MACHINE, strPath, 0, KEY_READ, &m_hKey);
    }
    if (lResult != ERROR_SUCCESS)
        m_hKey = nullptr;
    return m_hKey != nullptr;
}

bool CDotKestrel::FindInstalled() const
{
    wchar_t szName[kMaxKeyNameChars];
    for (DWORD dwIndex = 0;; ++dwIndex)
    {
        DWORD cchName = kMaxKeyNameChars;
        if (RegEnumKeyExW(m_hKey, dwIndex, szName, &cchName, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            return false; // ERROR_NO_MORE_ITEMS after the last one; any failure ends it too

        HKEY hSubKey = nullptr;
        if (RegOpenKeyExW(m_hKey, szName, 0, KEY_READ, &hSubKey) != ERROR_SUCCESS)
            continue; // nothing was opened
        // The walk owns the subkey for this one pass: it is closed before the
        // next index is enumerated and before the walk returns.
        const ScopedKey subKey(hSubKey);

        CString strVersion = ReadVersionValue(subKey.Get());
        if (strVersion.GetLength() == 0)
            continue;

        DWORD dwType = REG_NONE;
        DWORD dwServicePack = 0;
        DWORD cbServicePack = sizeof(dwServicePack);
        if (RegQueryValueExW(subKey.Get(), L"SP", nullptr, &dwType,
                             reinterpret_cast<LPBYTE>(&dwServicePack),
                             &cbServicePack) != ERROR_SUCCESS)
            dwServicePack = 0;

        if (strVersion.Find(m_strVersion) == 0 && static_cast<int>(dwServicePack) >= m_nServicePack)
            return true;
    }
}

CString CDotKestrel::ReadVersionValue(HKEY hKey)
{
    CString strResult;
    strResult = ReadStringValue(hKey, L"TargetVersion");
    if (strResult.GetLength() == 0)
        strResult = ReadStringValue(hKey, L"Version");
    return strResult;
}

CString CDotKestrel::ReadStringValue(HKEY hKey, LPCWSTR pszValueName)
{
    CString strResult;
    // Room for 256 characters, but only 256 bytes (128 characters) are offered:
    // longer data fails with ERROR_MORE_DATA and counts as absent.
    wchar_t* pBuffer = strResult.GetBuffer(kMaxValueBytes);
    DWORD dwType = REG_NONE;
    DWORD cbData = kMaxValueBytes;
    if (RegQueryValueExW(hKey, pszValueName, nullptr, &dwType, reinterpret_cast<LPBYTE>(pBuffer),
                         &cbData) == ERROR_SUCCESS)
    {
        // Data of any type is taken as text; an odd last byte is dropped.
        int nChars = static_cast<int>(cbData / sizeof(wchar_t));
        int nLength = 0;
        while (nLength < nChars && pBuffer[nLength] != L'\0')
            ++nLength;
        strResult.ReleaseBuffer(nLength);
    }
    else
    {
        strResult.ReleaseBuffer(0);
        strResult.Empty();
    }
    return strResult;
}

CString CDotKestrel::FormatVersion(CString strVersion, int nServicePack)
{
    if (nServicePack == 0)
        return strVersion;
    CString strResult;
    strResult.Format(L"%s SP %d", strVersion.GetString(), nServicePack);
    return strResult;
}

} // namespace qor
