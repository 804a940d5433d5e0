// The prefix's real HKEY_LOCAL_MACHINE, as the program under test reads it.
//
// A child process doesn't inherit RegOverridePredefKey, so these tests can't
// give the program a scratch hive: they lay out the framework's setup keys in
// the machine hive itself. What stood under the setup root before is kept in
// memory, removed, and put back exactly when the object goes. Tests that use it
// hold the CTest resource lock "hklm", so no two of them run at once.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

class MachineRegistry
{
public:
    // The framework's setup root: everything the program looks at is below it.
    static constexpr const wchar_t* kSetupRoot = L"SOFTWARE\\Microsoft\\NET Framework Setup";
    static constexpr const wchar_t* kV4 = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4";

    // The registry view that the program under test reads: a test program is
    // built for the same architecture as the program it runs, and a 32-bit
    // program reads the 32-bit view (WOW6432Node) of a 64-bit system.
    static constexpr REGSAM kProgramView = sizeof(void*) == 8 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    // The other one.
    static constexpr REGSAM kOtherView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

    // Saves and removes the setup root of one view.
    explicit MachineRegistry(REGSAM view = kProgramView);
    ~MachineRegistry(); // removes what the test made, restores what was there
    MachineRegistry(const MachineRegistry&) = delete;
    MachineRegistry& operator=(const MachineRegistry&) = delete;

    // Below kV4 (empty subkey: kV4 itself).
    void CreateKey(const std::wstring& subkey);
    void SetString(const std::wstring& subkey, const wchar_t* name, const std::wstring& text);
    void SetDword(const std::wstring& subkey, const wchar_t* name, DWORD value);

    struct Snapshot;

private:
    REGSAM m_view;
    std::unique_ptr<Snapshot> m_saved; // null: there was no setup root
};

// Whether a key exists below HKEY_CURRENT_USER.
bool UserKeyExists(const wchar_t* path);
