#include "support/RegistrySpy.h"

#include "support/HandleTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
RegistrySpy* g_spy = nullptr;

decltype(&RegOpenKeyExW) g_realOpen = nullptr;
decltype(&RegEnumKeyExW) g_realEnum = nullptr;
decltype(&RegQueryValueExW) g_realQuery = nullptr;
decltype(&RegCloseKey) g_realClose = nullptr;

// Points every import-table entry of this program for `function` at
// `replacement`; returns what the entries held (null when none was found).
void* PatchImport(const char* function, void* replacement)
{
    auto* base = reinterpret_cast<std::uint8_t*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    void* previous = nullptr;
    for (auto* imp = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         imp->Name != 0; ++imp)
    {
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots)
        {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            DWORD protect = 0;
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE,
                           &protect);
            previous = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protect, &protect);
        }
    }
    return previous;
}

template <typename F> F Patch(const char* function, F replacement)
{
    void* previous = PatchImport(function, reinterpret_cast<void*>(replacement));
    if (previous == nullptr)
        ADD_FAILURE() << "no import of " << function << " to spy on";
    return reinterpret_cast<F>(previous);
}
} // namespace

struct SpyHooks
{
    static LONG WINAPI Open(HKEY hKey, LPCWSTR pszSubKey, DWORD options, REGSAM sam,
                            PHKEY phkResult)
    {
        std::wstring key = g_spy->PathOf(hKey, pszSubKey);
        if (g_spy->m_hook && key == g_spy->m_hookKey)
        {
            std::function<void()> hook = std::move(g_spy->m_hook);
            g_spy->m_hook = nullptr;
            RegistrySpy* spy = g_spy;
            g_spy = nullptr; // what the hook does is not the program's doing
            hook();
            g_spy = spy;
        }
        LONG result = g_realOpen(hKey, pszSubKey, options, sam, phkResult);
        if (g_spy != nullptr)
            g_spy->m_calls.push_back({RegistrySpy::Kind::Open, key, L"", options, sam, result});
        return result;
    }

    static LONG WINAPI Enum(HKEY hKey, DWORD dwIndex, LPWSTR pszName, LPDWORD pcchName,
                            LPDWORD pReserved, LPWSTR pszClass, LPDWORD pcchClass,
                            PFILETIME pftLastWriteTime)
    {
        LONG result = g_realEnum(hKey, dwIndex, pszName, pcchName, pReserved, pszClass, pcchClass,
                                 pftLastWriteTime);
        if (g_spy != nullptr)
            g_spy->m_calls.push_back(
                {RegistrySpy::Kind::Enum, g_spy->PathOf(hKey, nullptr),
                 result == ERROR_SUCCESS ? std::wstring(pszName, *pcchName) : L"", 0, 0, result,
                 dwIndex});
        return result;
    }

    static LONG WINAPI Query(HKEY hKey, LPCWSTR pszValueName, LPDWORD pReserved, LPDWORD pType,
                             LPBYTE pData, LPDWORD pcbData)
    {
        LONG result = g_realQuery(hKey, pszValueName, pReserved, pType, pData, pcbData);
        if (g_spy != nullptr)
            g_spy->m_calls.push_back({RegistrySpy::Kind::Query, g_spy->PathOf(hKey, nullptr),
                                      pszValueName != nullptr ? pszValueName : L"", 0, 0, result});
        return result;
    }

    static LONG WINAPI Close(HKEY hKey)
    {
        std::wstring key = g_spy != nullptr ? g_spy->PathOf(hKey, nullptr) : L"";
        LONG result = g_realClose(hKey);
        if (g_spy != nullptr)
            g_spy->m_calls.push_back({RegistrySpy::Kind::Close, key, L"", 0, 0, result});
        return result;
    }
};

RegistrySpy::RegistrySpy(const ScratchRegistry& registry) : m_registry(registry)
{
    if (g_spy != nullptr)
    {
        ADD_FAILURE() << "a RegistrySpy is already active";
        return;
    }
    g_realOpen = Patch("RegOpenKeyExW", &SpyHooks::Open);
    g_realEnum = Patch("RegEnumKeyExW", &SpyHooks::Enum);
    g_realQuery = Patch("RegQueryValueExW", &SpyHooks::Query);
    g_realClose = Patch("RegCloseKey", &SpyHooks::Close);
    g_spy = this;
}

RegistrySpy::~RegistrySpy()
{
    if (g_spy != this)
        return;
    g_spy = nullptr;
    PatchImport("RegOpenKeyExW", reinterpret_cast<void*>(g_realOpen));
    PatchImport("RegEnumKeyExW", reinterpret_cast<void*>(g_realEnum));
    PatchImport("RegQueryValueExW", reinterpret_cast<void*>(g_realQuery));
    PatchImport("RegCloseKey", reinterpret_cast<void*>(g_realClose));
}

std::vector<std::wstring> Opened(const std::vector<RegistrySpy::Call>& calls)
{
    std::vector<std::wstring> keys;
    for (const RegistrySpy::Call& call : calls)
        if (call.kind == RegistrySpy::Kind::Open)
            keys.push_back(call.key);
    return keys;
}

std::vector<std::wstring> Closed(const std::vector<RegistrySpy::Call>& calls)
{
    std::vector<std::wstring> keys;
    for (const RegistrySpy::Call& call : calls)
        if (call.kind == RegistrySpy::Kind::Close)
            keys.push_back(call.key);
    return keys;
}

std::vector<std::wstring> ValuesRead(const std::vector<RegistrySpy::Call>& calls,
                                     const std::wstring& key)
{
    std::vector<std::wstring> names;
    for (const RegistrySpy::Call& call : calls)
        if (call.kind == RegistrySpy::Kind::Query && call.key == key)
            names.push_back(call.name);
    return names;
}

void RegistrySpy::BeforeOpen(const std::wstring& key, std::function<void()> action)
{
    m_hookKey = key;
    m_hook = std::move(action);
}

std::wstring RegistrySpy::PathOf(HKEY hKey, const wchar_t* pszSubKey) const
{
    std::wstring base;
    if (hKey != HKEY_LOCAL_MACHINE)
        base = m_registry.PathOf(KeyName(hKey));
    if (pszSubKey == nullptr || *pszSubKey == L'\0')
        return base;
    return base.empty() ? std::wstring(pszSubKey) : base + L"\\" + pszSubKey;
}
