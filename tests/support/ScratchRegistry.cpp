#include "support/ScratchRegistry.h"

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
        ADD_FAILURE() << "RegCreateKeyExW failed: " << rc;
        return nullptr;
    }
    return hKey;
}
} // namespace

ScratchRegistry::ScratchRegistry()
{
    m_name = L"Software\\kestrel-tests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(g_counter++);
    // The parent is made volatile too, so a crashed test leaves nothing behind
    // once the wineserver ends.
    HKEY hParent = CreateVolatile(HKEY_CURRENT_USER, L"Software\\kestrel-tests");
    if (hParent != nullptr)
        RegCloseKey(hParent);
    m_hRoot = CreateVolatile(HKEY_CURRENT_USER, m_name);
    LONG rc = RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_hRoot);
    if (rc != ERROR_SUCCESS)
        ADD_FAILURE() << "RegOverridePredefKey failed: " << rc;
}

ScratchRegistry::~ScratchRegistry()
{
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    if (m_hRoot != nullptr)
        RegCloseKey(m_hRoot);
    SHDeleteKeyW(HKEY_CURRENT_USER, m_name.c_str());
}

void ScratchRegistry::CreateKey(const std::wstring& path)
{
    // Volatile all the way down: a volatile key can have only volatile children.
    HKEY hKey = CreateVolatile(m_hRoot, path);
    if (hKey != nullptr)
        RegCloseKey(hKey);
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
    rc = SetSecurityInfo(hKey, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                         &acl, nullptr);
    if (rc != ERROR_SUCCESS)
        ADD_FAILURE() << "SetSecurityInfo failed: " << rc;
    RegCloseKey(hKey);
}

DWORD ProcessHandleCount()
{
    DWORD count = 0;
    if (!GetProcessHandleCount(GetCurrentProcess(), &count))
        return 0;
    return count;
}
