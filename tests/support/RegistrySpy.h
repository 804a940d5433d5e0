// Writes down the registry calls the program makes while a spy lives: which keys
// it opens (and how), which subkeys it enumerates, which values it reads, which
// keys it closes. The registry keeps no trace of reads, so this is the one way to
// see that a walk never opened a key.
//
// It is a double of sorts: for its lifetime the spy swaps this program's import
// entries for RegOpenKeyExW, RegEnumKeyExW, RegQueryValueExW and RegCloseKey
// for forwarders. Every call still goes, unchanged, to the real registry, which
// answers it; the spy only records the call and its result. One spy at a time.
#pragma once

#include "support/ScratchRegistry.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class RegistrySpy
{
public:
    enum class Kind
    {
        Open,
        Enum,
        Query,
        Close
    };

    struct Call
    {
        Kind kind;
        std::wstring key;  // below the scratch HKLM: for Open the key asked for
        std::wstring name; // Query: the value name; Enum: the subkey's name, if one came
        DWORD options;     // Open
        REGSAM sam;        // Open
        LONG result;
        DWORD index = 0; // Enum
    };

    explicit RegistrySpy(const ScratchRegistry& registry);
    ~RegistrySpy();
    RegistrySpy(const RegistrySpy&) = delete;
    RegistrySpy& operator=(const RegistrySpy&) = delete;

    const std::vector<Call>& Calls() const { return m_calls; }
    // Forgets the calls recorded so far.
    void Reset() { m_calls.clear(); }

    // Runs action just before the program's next open of this key: a way to
    // change the real registry at an exact point of a walk. Not recorded.
    void BeforeOpen(const std::wstring& key, std::function<void()> action);

private:
    friend struct SpyHooks;

    std::wstring PathOf(HKEY hKey, const wchar_t* pszSubKey) const;

    const ScratchRegistry& m_registry;
    std::vector<Call> m_calls;
    std::wstring m_hookKey;
    std::function<void()> m_hook;
};

// The keys asked to be opened, in order, whether the open worked or not.
std::vector<std::wstring> Opened(const std::vector<RegistrySpy::Call>& calls);
// The keys closed, in order.
std::vector<std::wstring> Closed(const std::vector<RegistrySpy::Call>& calls);
// The values read from one key, in order.
std::vector<std::wstring> ValuesRead(const std::vector<RegistrySpy::Call>& calls,
                                     const std::wstring& key);
