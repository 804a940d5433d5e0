#include "support/ScratchRegistry.h"

#include "support/HandleTable.h"

#include <aclapi.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
std::atomic<unsigned> g_counter{0};

HKEY CreateVolatile(HKEY hParent, const std::wstring& path)
{
    HKEY hKey = nullptr;
    LONG rc = RegCreateKeyExW(hParent, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
    if (rc != ERROR_SUCCESS)
    {
        ADD_FAILURE() << "RegCreateKeyExW failed for " << path << ": " << rc;
        return nullptr;
    }
    return hKey;
}
} // namespace

ScratchRegistry::ScratchRegistry()
{
    // The parent is made volatile too, so a crashed test leaves nothing behind
    // once the wineserver ends.
    HKEY hParent = CreateVolatile(HKEY_CURRENT_USER, L"Software\\kestrel-tests");
    if (hParent == nullptr)
        return;
    // Wine hands out process ids again soon, and a key left by an earlier test
    // process (one that crashed) must not be taken for a fresh one.
    for (int attempt = 0; attempt < 100 && m_hRoot == nullptr; ++attempt)
    {
        std::wstring leaf = std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(g_counter++) + L"-" + std::to_wstring(attempt);
        HKEY hKey = nullptr;
        DWORD disposition = 0;
        LONG rc = RegCreateKeyExW(hParent, leaf.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &hKey, &disposition);
        if (rc != ERROR_SUCCESS)
            continue;
        if (disposition == REG_CREATED_NEW_KEY)
        {
            m_hRoot = hKey;
            m_name = L"Software\\kestrel-tests\\" + leaf;
        }
        else
        {
            RegCloseKey(hKey);
        }
    }
    RegCloseKey(hParent);
    if (m_hRoot == nullptr)
    {
        ADD_FAILURE() << "no fresh scratch key under HKCU\\Software\\kestrel-tests";
        return;
    }
    LONG rc = RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_hRoot);
    if (rc != ERROR_SUCCESS)
        ADD_FAILURE() << "RegOverridePredefKey failed: " << rc;
    m_kernelName = KeyName(m_hRoot);
}

ScratchRegistry::~ScratchRegistry()
{
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    if (m_hRoot == nullptr)
        return;
    // A key nobody may read can't be deleted either: give the rights back first.
    for (auto it = m_denied.rbegin(); it != m_denied.rend(); ++it)
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(m_hRoot, it->c_str(), 0, WRITE_DAC, &hKey) != ERROR_SUCCESS)
            continue; // deleted by the test
        // A null DACL grants everything to everyone.
        SetSecurityInfo(hKey, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                        nullptr);
        RegCloseKey(hKey);
    }
    RegCloseKey(m_hRoot);
    LONG rc = SHDeleteKeyW(HKEY_CURRENT_USER, m_name.c_str());
    if (rc != ERROR_SUCCESS)
        ADD_FAILURE() << "the scratch key stays behind: SHDeleteKeyW failed: " << rc;
}

void ScratchRegistry::CreateKey(const std::wstring& path)
{
    // Volatile all the way down: a volatile key can have only volatile children.
    HKEY hKey = CreateVolatile(m_hRoot, path);
    if (hKey != nullptr)
        RegCloseKey(hKey);
}

void ScratchRegistry::DeleteKey(const std::wstring& path)
{
    LONG rc = SHDeleteKeyW(m_hRoot, path.c_str());
    if (rc != ERROR_SUCCESS)
        ADD_FAILURE() << "SHDeleteKeyW failed: " << rc;
}

void ScratchRegistry::SetRaw(const std::wstring& path, const wchar_t* name, DWORD type,
                             const void* data, DWORD cb)
{
    HKEY hKey = CreateVolatile(m_hRoot, path);
    if (hKey == nullptr)
        return;
    LONG rc = RegSetValueExW(hKey, name, 0, type, static_cast<const BYTE*>(data), cb);
    if (rc != ERROR_SUCCESS)
        ADD_FAILURE() << "RegSetValueExW failed: " << rc;
    RegCloseKey(hKey);
}

void ScratchRegistry::SetRaw(const std::wstring& path, const wchar_t* name, DWORD type,
                             const std::vector<std::uint8_t>& data)
{
    SetRaw(path, name, type, data.data(), static_cast<DWORD>(data.size()));
}

void ScratchRegistry::SetString(const std::wstring& path, const wchar_t* name,
                                const std::wstring& text)
{
    SetRaw(path, name, REG_SZ, text.c_str(),
           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void ScratchRegistry::SetDword(const std::wstring& path, const wchar_t* name, DWORD value)
{
    SetRaw(path, name, REG_DWORD, &value, sizeof(value));
}

void ScratchRegistry::DenyRead(const std::wstring& path)
{
    HKEY hKey = nullptr;
    LONG rc = RegOpenKeyExW(m_hRoot, path.c_str(), 0, WRITE_DAC, &hKey);
    if (rc != ERROR_SUCCESS)
    {
        ADD_FAILURE() << "RegOpenKeyExW(WRITE_DAC) failed: " << rc;
        return;
    }
    // An empty DACL grants nothing to anyone.
    ACL acl;
    InitializeAcl(&acl, sizeof(acl), ACL_REVISION);
    rc = SetSecurityInfo(hKey, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                         nullptr);
    if (rc != ERROR_SUCCESS)
        ADD_FAILURE() << "SetSecurityInfo failed: " << rc;
    else
        m_denied.push_back(path);
    RegCloseKey(hKey);
}

std::vector<std::wstring> ScratchRegistry::Subkeys(const std::wstring& path) const
{
    std::vector<std::wstring> names;
    HKEY hKey = nullptr;
    LONG rc = RegOpenKeyExW(m_hRoot, path.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &hKey);
    if (rc != ERROR_SUCCESS)
    {
        ADD_FAILURE() << "RegOpenKeyExW(KEY_ENUMERATE_SUB_KEYS) failed: " << rc;
        return names;
    }
    for (DWORD i = 0;; ++i)
    {
        wchar_t szName[512];
        DWORD cch = 512;
        if (RegEnumKeyExW(hKey, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(szName, cch);
    }
    RegCloseKey(hKey);
    return names;
}

std::wstring ScratchRegistry::PathOf(const std::wstring& kernelName) const
{
    if (!m_kernelName.empty() && kernelName.size() >= m_kernelName.size() &&
        _wcsnicmp(kernelName.c_str(), m_kernelName.c_str(), m_kernelName.size()) == 0)
    {
        if (kernelName.size() == m_kernelName.size())
            return L"";
        if (kernelName[m_kernelName.size()] == L'\\')
            return kernelName.substr(m_kernelName.size() + 1);
    }
    return L"?" + kernelName;
}

std::vector<std::uint8_t> Utf16Bytes(const std::wstring& text, bool terminated)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.c_str());
    return std::vector<std::uint8_t>(p, p + (text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
}
