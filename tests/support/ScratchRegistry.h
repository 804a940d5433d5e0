// A private HKEY_LOCAL_MACHINE for one test: the process's HKLM is mapped onto a
// fresh volatile key under HKCU, and tests build there the keys and values they
// need. The real (Wine) registry does all the work; nothing is faked.
#pragma once

#include "platform/Handles.h"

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
    // Removes the key and everything below it.
    void DeleteKey(const std::wstring& path);
    // Stores a value with exactly these bytes and this type.
    void SetRaw(const std::wstring& path, const wchar_t* name, DWORD type, const void* data,
                DWORD cb);
    void SetRaw(const std::wstring& path, const wchar_t* name, DWORD type,
                const std::vector<std::uint8_t>& data);
    // REG_SZ stored with its terminator.
    void SetString(const std::wstring& path, const wchar_t* name, const std::wstring& text);
    void SetDword(const std::wstring& path, const wchar_t* name, DWORD value);
    // Takes the read right away from everyone on this key.
    void DenyRead(const std::wstring& path);

    // The names of the key's subkeys in the order the registry enumerates them.
    std::vector<std::wstring> Subkeys(const std::wstring& path) const;
    // Where a key (by its kernel name, see KeyName) lies below the scratch HKLM:
    // "" for the scratch root itself; the kernel name unchanged, with a "?"
    // before it, for a key outside the scratch tree.
    std::wstring PathOf(const std::wstring& kernelName) const;

    const std::wstring& Name() const { return m_name; } // below HKCU

private:
    ScopedKey m_root;
    std::wstring m_name;
    std::wstring m_kernelName;          // of m_root, as the object manager names it
    std::vector<std::wstring> m_denied; // given back before the tree is deleted
};

// The bytes of text in UTF-16, with or without a terminating zero.
std::vector<std::uint8_t> Utf16Bytes(const std::wstring& text, bool terminated = true);
