#include "support/ScratchRegistry.h"

#include "support/HandleTable.h"
#include "support/Handles.h"

#include <aclapi.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

namespace
{
std::atomic<unsigned> g_counter{0};

ScopedKey CreateVolatile(HKEY hParent, const std::wstring& path)
{
    HKEY hKey = nullptr;
    LONG rc = RegCreateKeyExW(hParent, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
    if (rc != ERROR_SUCCESS)
    {
        ADD_FAILURE() << "RegCreateKeyExW failed for " << path << ": " << rc;
        return ScopedKey();
    }
    return ScopedKey(hKey);
}
} // namespace

ScratchRegistry::ScratchRegistry()
{
    // The parent is made volatile too, so a crashed test leaves nothing behind
    // once the wineserver ends.
    const ScopedKey parent = CreateVolatile(HKEY_CURRENT_USER, L"Software\\kestrel-tests");
    if (!parent)
        return;
    // Wine hands out process ids again soon, and a key left by an earlier test
    // process (one that crashed) must not be taken for a fresh one.
    for (int attempt = 0; attempt < 100 && !m_root; ++attempt)
    {
        std::wstring leaf = std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(g_counter++) + L"-" + std::to_wstring(attempt);
        HKEY hKey = nullptr;
        DWORD disposition = 0;
        LONG rc = RegCreateKeyExW(parent.Get(), leaf.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &hKey, &disposition);
        if (rc != ERROR_SUCCESS)
            continue;
        ScopedKey key(hKey);
        if (disposition == REG_CREATED_NEW_KEY)
        {
            m_root = std::move(key);
            m_name = L"Software\\kestrel-tests\\" + leaf;
        }
    }
    if (!m_root)
    {
        ADD_FAILURE() << "no fresh scratch key under HKCU\\Software\\kestrel-tests";
        return;
    }
    LONG rc = RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_root.Get());
    if (rc != ERROR_SUCCESS)
        ADD_FAILURE() << "RegOverridePredefKey failed: " << rc;
    m_kernelName = KeyName(m_root.Get());
}

ScratchRegistry::~ScratchRegistry()
{
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    if (!m_root)
        return;
    // A key nobody may read can't be deleted either: give the rights back first.
    for (auto it = m_denied.rbegin(); it != m_denied.rend(); ++it)
    {
        const ScopedKey key = OpenKey(m_root.Get(), it->c_str(), WRITE_DAC);
        if (!key)
            continue; // deleted by the test
        // A null DACL grants everything to everyone.
        SetSecurityInfo(key.Get(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        nullptr, nullptr);
    }
    m_root.Reset(); // closed before its tree is deleted
    LONG rc = SHDeleteKeyW(HKEY_CURRENT_USER, m_name.c_str());
    if (rc != ERROR_SUCCESS)
        ADD_FAILURE() << "the scratch key stays behind: SHDeleteKeyW failed: " << rc;
}

void ScratchRegistry::CreateKey(const std::wstring& path)
{
    // Volatile all the way down: a volatile key can have only volatile children.
    CreateVolatile(m_root.Get(), path);
}

void ScratchRegistry::DeleteKey(const std::wstring& path)
{
    LONG rc = SHDeleteKeyW(m_root.Get(), path.c_str());
    if (rc != ERROR_SUCCESS)
        ADD_FAILURE() << "SHDeleteKeyW failed: " << rc;
}

void ScratchRegistry::SetRaw(const std::wstring& path, const wchar_t* name, DWORD type,
                             const void* data, DWORD cb)
{
    const ScopedKey key = CreateVolatile(m_root.Get(), path);
    if (!key)
        return;
    LONG rc = RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), cb);
    if (rc != ERROR_SUCCESS)
        ADD_FAILURE() << "RegSetValueExW failed: " << rc;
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
    LONG rc;
    const ScopedKey key = OpenKey(m_root.Get(), path.c_str(), WRITE_DAC, &rc);
    if (!key)
    {
        ADD_FAILURE() << "RegOpenKeyExW(WRITE_DAC) failed: " << rc;
        return;
    }
    // An empty DACL grants nothing to anyone.
    ACL acl;
    InitializeAcl(&acl, sizeof(acl), ACL_REVISION);
    rc = SetSecurityInfo(key.Get(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                         &acl, nullptr);
    if (rc != ERROR_SUCCESS)
        ADD_FAILURE() << "SetSecurityInfo failed: " << rc;
    else
        m_denied.push_back(path);
}

std::vector<std::wstring> ScratchRegistry::Subkeys(const std::wstring& path) const
{
    std::vector<std::wstring> names;
    LONG rc;
    const ScopedKey key = OpenKey(m_root.Get(), path.c_str(), KEY_ENUMERATE_SUB_KEYS, &rc);
    if (!key)
    {
        ADD_FAILURE() << "RegOpenKeyExW(KEY_ENUMERATE_SUB_KEYS) failed: " << rc;
        return names;
    }
    for (DWORD i = 0;; ++i)
    {
        wchar_t szName[512];
        DWORD cch = 512;
        if (RegEnumKeyExW(key.Get(), i, szName, &cch, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(szName, cch);
    }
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
