#include "MachineRegistry.h"

#include "support/Handles.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

#include <vector>

// A key with its values and subkeys, as read.
struct MachineRegistry::Snapshot
{
    struct Value
    {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::vector<Value> values;
    std::vector<std::pair<std::wstring, Snapshot>> subkeys;
};

namespace
{
MachineRegistry::Snapshot Read(HKEY hKey, REGSAM view)
{
    MachineRegistry::Snapshot snap;
    DWORD cSubKeys = 0, cchMaxSubKey = 0, cValues = 0, cchMaxValue = 0, cbMaxData = 0;
    if (RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, &cSubKeys, &cchMaxSubKey, nullptr,
                         &cValues, &cchMaxValue, &cbMaxData, nullptr, nullptr) != ERROR_SUCCESS)
    {
        ADD_FAILURE() << "RegQueryInfoKeyW failed";
        return snap;
    }
    for (DWORD i = 0; i < cValues; ++i)
    {
        std::vector<wchar_t> name(cchMaxValue + 1);
        DWORD cchName = static_cast<DWORD>(name.size());
        MachineRegistry::Snapshot::Value value;
        value.data.resize(cbMaxData);
        DWORD cbData = cbMaxData;
        if (RegEnumValueW(hKey, i, name.data(), &cchName, nullptr, &value.type, value.data.data(),
                          &cbData) == ERROR_SUCCESS)
        {
            value.name.assign(name.data(), cchName);
            value.data.resize(cbData);
            snap.values.push_back(value);
        }
    }
    for (DWORD i = 0; i < cSubKeys; ++i)
    {
        std::vector<wchar_t> name(cchMaxSubKey + 1);
        DWORD cchName = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(hKey, i, name.data(), &cchName, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            continue;
        if (const ScopedKey sub = OpenKey(hKey, name.data(), KEY_READ | view))
            snap.subkeys.emplace_back(std::wstring(name.data(), cchName), Read(sub.Get(), view));
    }
    return snap;
}

void Write(HKEY hParent, const std::wstring& name, const MachineRegistry::Snapshot& snap,
           REGSAM view)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(hParent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &hKey,
                        nullptr) != ERROR_SUCCESS)
    {
        ADD_FAILURE() << "could not restore HKLM key";
        return;
    }
    const ScopedKey key(hKey);
    for (const auto& value : snap.values)
        RegSetValueExW(key.Get(), value.name.c_str(), 0, value.type, value.data.data(),
                       static_cast<DWORD>(value.data.size()));
    for (const auto& sub : snap.subkeys)
        Write(key.Get(), sub.first, sub.second, view);
}

// The setup root's parent, in one view: the keys below a handle are in its view.
ScopedKey OpenMicrosoft(REGSAM view)
{
    return OpenKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft", KEY_ALL_ACCESS | view);
}

void DeleteSetupRoot(REGSAM view)
{
    const ScopedKey microsoft = OpenMicrosoft(view);
    if (!microsoft)
        return;
    DWORD rc = SHDeleteKeyW(microsoft.Get(), L"NET Framework Setup");
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        ADD_FAILURE() << "SHDeleteKeyW failed: " << rc;
}

ScopedKey CreateBelowV4(const std::wstring& subkey, REGSAM view)
{
    std::wstring path = MachineRegistry::kV4;
    if (!subkey.empty())
        path += L"\\" + subkey;
    HKEY hKey = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | view, nullptr, &hKey, nullptr);
    if (rc != ERROR_SUCCESS)
    {
        ADD_FAILURE() << "RegCreateKeyExW(HKLM) failed: " << rc;
        return ScopedKey();
    }
    return ScopedKey(hKey);
}
} // namespace

MachineRegistry::MachineRegistry(REGSAM view) : m_view(view)
{
    if (const ScopedKey root = OpenKey(HKEY_LOCAL_MACHINE, kSetupRoot, KEY_READ | m_view))
        m_saved = std::make_unique<Snapshot>(Read(root.Get(), m_view));
    DeleteSetupRoot(m_view);
}

MachineRegistry::~MachineRegistry()
{
    DeleteSetupRoot(m_view);
    if (m_saved)
    {
        if (const ScopedKey microsoft = OpenMicrosoft(m_view))
            Write(microsoft.Get(), L"NET Framework Setup", *m_saved, m_view);
    }
}

void MachineRegistry::CreateKey(const std::wstring& subkey)
{
    CreateBelowV4(subkey, m_view);
}

void MachineRegistry::SetString(const std::wstring& subkey, const wchar_t* name,
                                const std::wstring& text)
{
    if (const ScopedKey key = CreateBelowV4(subkey, m_view))
        RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void MachineRegistry::SetDword(const std::wstring& subkey, const wchar_t* name, DWORD value)
{
    if (const ScopedKey key = CreateBelowV4(subkey, m_view))
        RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(value));
}

bool UserKeyExists(const wchar_t* path)
{
    return static_cast<bool>(OpenKey(HKEY_CURRENT_USER, path, KEY_READ));
}
