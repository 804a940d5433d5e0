// Tells from the local machine's registry whether a given .NET Framework
// version, with at least a given service pack, is installed.
#pragma once

#include <windows.h>

#include "platform/String.h"

// True when .NET Framework 4.0 with service pack 0 or later is installed.
// *pVersion, unless null, receives the version text to show ("4.0"); *pLink
// receives the download link when the result is false and is left alone
// otherwise. Registry failures count as "not installed" and are not reported.
bool IsRequiredDotNetInstalled(CString* pLink, CString* pVersion);

namespace qor
{

class CDotKestrel
{
public:
    CDotKestrel(CString strVersion, int nServicePack);
    virtual ~CDotKestrel();

    CDotKestrel(const CDotKestrel&) = delete;
    CDotKestrel& operator=(const CDotKestrel&) = delete;

    CString GetSetupKeyPath() const;

    // Opens the setup key into m_hKey. The handle belongs to the caller, who
    // closes it with RegCloseKey after its last use; the detector never does.
    bool Open();

    // Walks the subkeys of the open setup key; leaves the key open.
    bool FindInstalled() const;

    static CString ReadVersionValue(HKEY hKey);
    static CString ReadStringValue(HKEY hKey, LPCWSTR pszValueName);
    static CString FormatVersion(CString strVersion, int nServicePack);

protected:
    friend bool ::IsRequiredDotNetInstalled(CString* pLink, CString* pVersion);

    const CString m_strVersion; // a subkey's version value must begin with it
    const int m_nServicePack;   // the least service pack that counts
    HKEY m_hKey;                // the setup key while open, else null
};

} // namespace qor
