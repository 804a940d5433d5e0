// The registry key handles this process holds. GetProcessHandleCount gives 0
// under Wine, so a leak can't be seen that way. The system's handle table
// (NtQuerySystemInformation) does list them, but under Wine 8 that query now and
// then leaves the process hung when other processes start or end meanwhile, as
// they do when tests run in parallel. So the process's own handle values are
// tried one by one: NtQueryObject tells a live handle's type, name and access.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct KeyHandle
{
    ULONG_PTR value;
    ACCESS_MASK access;
    std::wstring name; // the kernel name, as KeyName gives it
};

// Every key handle open in this process now.
std::vector<KeyHandle> OpenKeyHandles();
// The key handles open now that were not open at `before`.
std::vector<KeyHandle> KeyHandlesSince(const std::vector<KeyHandle>& before);
// One line per handle (its name and access), for failure messages; "" for none.
std::wstring Describe(const std::vector<KeyHandle>& handles);

// The kernel name of an open key, e.g. "\REGISTRY\User\S-1-5-...\Software";
// "" when it has none (a predefined key, a bad handle).
std::wstring KeyName(HKEY hKey);
