// A private HKEY_LOCAL_MACHINE for one test: the process's HKLM is mapped onto a
// fresh volatile key under HKCU, and tests build there the keys and values they
// need. The real (Wine) registry does all the work; nothing is faked.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class ScratchRegistry
{
public:
    ScratchRegistry();
    ~ScratchRegistry();
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

    // Creates the key (and its parents) below the scratch HKLM.
    void CreateKey(const std::wstring& path);
    // Stores a value with exactly these bytes and this type.
    void SetRaw(const std::wstring& path, const wchar_t* name, DWORD type,
                const void* data, DWORD cb);
    // REG_SZ stored with its terminator.
    void SetString(const std::wstring& path, const wchar_t* name, const std::wstring& text);
    void SetDword(const std::wstring& path, const wchar_t* name, DWORD value);
    // Takes the read right away from everyone on this key.
    void DenyRead(const std::wstring& path);

    const std::wstring& Name() const { return m_name; } // below HKCU

private:
    HKEY m_hRoot = nullptr;
    std::wstring m_name;
};

// The number of handles the process holds now (0 when the system can't tell).
DWORD ProcessHandleCount();
