#include "MachineRegistry.h"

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
        HKEY hSub = nullptr;
        if (RegOpenKeyExW(hKey, name.data(), 0, KEY_READ | view, &hSub) == ERROR_SUCCESS)
        {
            snap.subkeys.emplace_back(std::wstring(name.data(), cchName), Read(hSub, view));
            RegCloseKey(hSub);
        }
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
    for (const auto& value : snap.values)
        RegSetValueExW(hKey, value.name.c_str(), 0, value.type, value.data.data(),
                       static_cast<DWORD>(value.data.size()));
    for (const auto& sub : snap.subkeys)
        Write(hKey, sub.first, sub.second, view);
    RegCloseKey(hKey);
}

// The setup root's parent, in one view: the keys below a handle are in its view.
HKEY OpenMicrosoft(REGSAM view)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft", 0, KEY_ALL_ACCESS | view,
                      &hKey) != ERROR_SUCCESS)
        return nullptr;
    return hKey;
}

void DeleteSetupRoot(REGSAM view)
{
    HKEY hMicrosoft = OpenMicrosoft(view);
    if (hMicrosoft == nullptr)
        return;
    DWORD rc = SHDeleteKeyW(hMicrosoft, L"NET Framework Setup");
    RegCloseKey(hMicrosoft);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        ADD_FAILURE() << "SHDeleteKeyW failed: " << rc;
}

HKEY CreateBelowV4(const std::wstring& subkey, REGSAM view)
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
        return nullptr;
    }
    return hKey;
}
} // namespace

MachineRegistry::MachineRegistry(REGSAM view) : m_view(view)
{
    HKEY hRoot = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSetupRoot, 0, KEY_READ | m_view, &hRoot) ==
        ERROR_SUCCESS)
    {
        m_saved = std::make_unique<Snapshot>(Read(hRoot, m_view));
        RegCloseKey(hRoot);
    }
    DeleteSetupRoot(m_view);
}

MachineRegistry::~MachineRegistry()
{
    DeleteSetupRoot(m_view);
    if (m_saved)
    {
        if (HKEY hMicrosoft = OpenMicrosoft(m_view))
        {
            Write(hMicrosoft, L"NET Framework Setup", *m_saved, m_view);
            RegCloseKey(hMicrosoft);
        }
    }
}

void MachineRegistry::CreateKey(const std::wstring& subkey)
{
    if (HKEY hKey = CreateBelowV4(subkey, m_view))
        RegCloseKey(hKey);
}

void MachineRegistry::SetString(const std::wstring& subkey, const wchar_t* name,
                                const std::wstring& text)
{
    if (HKEY hKey = CreateBelowV4(subkey, m_view))
    {
        RegSetValueExW(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(hKey);
    }
}

void MachineRegistry::SetDword(const std::wstring& subkey, const wchar_t* name, DWORD value)
{
    if (HKEY hKey = CreateBelowV4(subkey, m_view))
    {
        RegSetValueExW(hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(value));
        RegCloseKey(hKey);
    }
}

bool UserKeyExists(const wchar_t* path)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}
