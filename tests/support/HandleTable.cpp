#include "support/HandleTable.h"

#include <winternl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
// Handle values are multiples of 4 and are handed out lowest free first, so the
// table is dense: after this many unused values in a row there are no more.
const ULONG_PTR kHandleStep = 4;
const int kMaxUnusedRun = 1024;
const ULONG_PTR kLastHandle = 0x100000;

// ObjectNameInformation and ObjectTypeInformation both begin with the text asked for.
std::wstring QueryObjectText(HANDLE h, OBJECT_INFORMATION_CLASS infoClass)
{
    alignas(8) std::uint8_t buffer[8192];
    ULONG cb = 0;
    if (NtQueryObject(h, infoClass, buffer, sizeof(buffer), &cb) != 0)
        return std::wstring();
    const auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer);
    if (text->Buffer == nullptr)
        return std::wstring();
    return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
}

ACCESS_MASK GrantedAccess(HANDLE h)
{
    // OBJECT_BASIC_INFORMATION: Attributes, then GrantedAccess.
    alignas(8) std::uint8_t buffer[64] = {};
    ULONG cb = 0;
    if (NtQueryObject(h, ObjectBasicInformation, buffer, sizeof(buffer), &cb) != 0)
        return 0;
    ACCESS_MASK access;
    std::memcpy(&access, buffer + sizeof(ULONG), sizeof(access));
    return access;
}
} // namespace

std::vector<KeyHandle> OpenKeyHandles()
{
    std::vector<KeyHandle> keys;
    int unused = 0;
    for (ULONG_PTR value = kHandleStep; value < kLastHandle && unused < kMaxUnusedRun;
         value += kHandleStep)
    {
        HANDLE h = reinterpret_cast<HANDLE>(value);
        // The type first: asking a pipe or file handle for its name can block.
        std::wstring type = QueryObjectText(h, ObjectTypeInformation);
        if (type.empty())
        {
            ++unused;
            continue;
        }
        unused = 0;
        if (type == L"Key")
            keys.push_back({value, GrantedAccess(h), QueryObjectText(h, ObjectNameInformation)});
    }
    return keys;
}

std::vector<KeyHandle> KeyHandlesSince(const std::vector<KeyHandle>& before)
{
    std::vector<KeyHandle> added;
    for (const KeyHandle& now : OpenKeyHandles())
    {
        bool known = false;
        for (const KeyHandle& old : before)
            known = known || (old.value == now.value && old.name == now.name);
        if (!known)
            added.push_back(now);
    }
    return added;
}

std::wstring Describe(const std::vector<KeyHandle>& handles)
{
    std::wstring text;
    for (const KeyHandle& h : handles)
    {
        wchar_t access[32];
        std::swprintf(access, 32, L" (access 0x%lx)\n", static_cast<unsigned long>(h.access));
        text += h.name + access;
    }
    return text;
}

std::wstring KeyName(HKEY hKey)
{
    // Predefined keys (HKEY_LOCAL_MACHINE...) are no handles of the object manager.
    if (hKey == nullptr || (reinterpret_cast<ULONG_PTR>(hKey) & 0x80000000u) != 0)
        return std::wstring();
    return QueryObjectText(hKey, ObjectNameInformation);
}
