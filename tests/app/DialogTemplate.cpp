#include "DialogTemplate.h"

#include "support/Handles.h"

#include <algorithm>

namespace
{
// A menu or class field: none (0), an ordinal (0xFFFF, n) or a string.
const WORD* SkipSzOrOrd(const WORD* p)
{
    if (*p == 0x0000)
        return p + 1;
    if (*p == 0xFFFF)
        return p + 2;
    while (*p != 0)
        ++p;
    return p + 1;
}
} // namespace

bool ReadDialogTemplate(const std::wstring& modulePath, WORD id, DialogTemplate* pTemplate)
{
    const ScopedModule module(
        LoadLibraryExW(modulePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module)
        return false;
    const HMODULE hModule = module.Get();
    HRSRC hRes = FindResourceW(hModule, MAKEINTRESOURCEW(id), RT_DIALOG);
    HGLOBAL hData = hRes != nullptr ? LoadResource(hModule, hRes) : nullptr;
    const BYTE* pData = hData != nullptr ? static_cast<const BYTE*>(LockResource(hData)) : nullptr;
    const DWORD cb = hRes != nullptr ? SizeofResource(hModule, hRes) : 0;
    if (pData != nullptr && cb >= 26)
    {
        DialogTemplate t;
        t.bytes.assign(pData, pData + cb);
        auto word = [&](size_t offset) { return *reinterpret_cast<const WORD*>(pData + offset); };
        auto dword = [&](size_t offset) { return *reinterpret_cast<const DWORD*>(pData + offset); };
        t.extended = word(0) == 1 && word(2) == 0xFFFF;
        const size_t head = t.extended ? 26 : 18; // up to the menu field
        if (t.extended)
        {
            t.exStyle = dword(8);
            t.style = dword(12);
        }
        else
        {
            t.style = dword(0);
            t.exStyle = dword(4);
        }
        t.cx = static_cast<short>(word(head - 4));
        t.cy = static_cast<short>(word(head - 2));
        const WORD* p = reinterpret_cast<const WORD*>(pData + head);
        p = SkipSzOrOrd(p); // menu
        p = SkipSzOrOrd(p); // window class
        t.caption = reinterpret_cast<const wchar_t*>(p);
        *pTemplate = t;
        return true;
    }
    return false;
}

namespace
{
std::vector<BYTE> ReadFileBytes(const std::wstring& path)
{
    std::vector<BYTE> bytes;
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return bytes;
    const ScopedCloseHandle file(hFile);
    bytes.resize(GetFileSize(file.Get(), nullptr));
    DWORD cbRead = 0;
    if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &cbRead, nullptr) ||
        cbRead != bytes.size())
        bytes.clear();
    return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::vector<BYTE>& bytes)
{
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    const ScopedCloseHandle file(hFile);
    DWORD cbWritten = 0;
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &cbWritten,
                     nullptr) &&
           cbWritten == bytes.size();
}

// The entry of a resource directory with this id, or null.
const IMAGE_RESOURCE_DIRECTORY_ENTRY* FindEntry(const BYTE* pRoot, DWORD offset, WORD id)
{
    auto pDir = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(pRoot + offset);
    auto pEntry = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(pDir + 1);
    for (int i = 0; i < pDir->NumberOfNamedEntries + pDir->NumberOfIdEntries; ++i)
    {
        if (!pEntry[i].NameIsString && pEntry[i].Id == id)
            return &pEntry[i];
    }
    return nullptr;
}

// Moves the data of template id to the end of the file, which then ends on a
// page boundary; the resource section, which must be the last one, grows to
// hold it. Offsets, not pointers, since the file grows.
bool MoveTemplateToPageEnd(std::vector<BYTE>& file, WORD id, DWORD cbTemplate)
{
    const LONG ntOffset = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data())->e_lfanew;
    auto nt = [&] { return reinterpret_cast<IMAGE_NT_HEADERS*>(file.data() + ntOffset); };
    auto nt32 = [&] { return reinterpret_cast<IMAGE_NT_HEADERS32*>(nt()); };
    auto nt64 = [&] { return reinterpret_cast<IMAGE_NT_HEADERS64*>(nt()); };
    const bool b64 = nt()->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    const WORD nSections = nt()->FileHeader.NumberOfSections;
    auto section = [&](WORD i) { return &IMAGE_FIRST_SECTION(nt())[i]; };
    auto last = [&] { return section(nSections - 1); };
    for (WORD i = 0; i < nSections; ++i)
    {
        if (section(i)->VirtualAddress > last()->VirtualAddress)
            return false;
    }
    const DWORD resourcesRva =
        (b64 ? nt64()->OptionalHeader.DataDirectory
             : nt32()->OptionalHeader.DataDirectory)[IMAGE_DIRECTORY_ENTRY_RESOURCE]
            .VirtualAddress;
    if (resourcesRva < last()->VirtualAddress)
        return false; // the resources are not in the last section
    const DWORD rootOffset = last()->PointerToRawData + (resourcesRva - last()->VirtualAddress);

    const BYTE* pRoot = file.data() + rootOffset;
    const IMAGE_RESOURCE_DIRECTORY_ENTRY* pType = FindEntry(pRoot, 0, 5 /* RT_DIALOG */);
    if (pType == nullptr || !pType->DataIsDirectory)
        return false;
    const IMAGE_RESOURCE_DIRECTORY_ENTRY* pName = FindEntry(pRoot, pType->OffsetToDirectory, id);
    if (pName == nullptr || !pName->DataIsDirectory)
        return false;
    auto pLang = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(
        pRoot + pName->OffsetToDirectory + sizeof(IMAGE_RESOURCE_DIRECTORY));
    const DWORD entryOffset = rootOffset + pLang->OffsetToData;
    auto entry = [&]
    { return reinterpret_cast<IMAGE_RESOURCE_DATA_ENTRY*>(file.data() + entryOffset); };
    if (entry()->Size != cbTemplate)
        return false;
    const DWORD dataOffset =
        last()->PointerToRawData + (entry()->OffsetToData - last()->VirtualAddress);
    const std::vector<BYTE> data(file.begin() + dataOffset, file.begin() + dataOffset + cbTemplate);

    // Past everything the file holds, and off the 64 KB boundaries where a view
    // of something else may begin.
    const DWORD cbUsed =
        std::max(static_cast<DWORD>(file.size()), last()->PointerToRawData + last()->SizeOfRawData);
    DWORD cbFile = (cbUsed + cbTemplate + 0xFFF) & ~0xFFFu;
    if (cbFile % 0x10000 == 0)
        cbFile += 0x1000;
    file.resize(cbFile, 0);
    std::copy(data.begin(), data.end(), file.end() - cbTemplate);
    entry()->OffsetToData =
        last()->VirtualAddress + (cbFile - cbTemplate - last()->PointerToRawData);
    last()->SizeOfRawData = cbFile - last()->PointerToRawData;
    last()->Misc.VirtualSize = last()->SizeOfRawData;
    const DWORD align =
        b64 ? nt64()->OptionalHeader.SectionAlignment : nt32()->OptionalHeader.SectionAlignment;
    const DWORD cbImage =
        (last()->VirtualAddress + last()->Misc.VirtualSize + align - 1) & ~(align - 1);
    if (b64)
        nt64()->OptionalHeader.SizeOfImage = cbImage;
    else
        nt32()->OptionalHeader.SizeOfImage = cbImage;
    return true;
}
} // namespace

bool WriteDialogTemplate(const std::wstring& modulePath, WORD id, const std::vector<BYTE>& bytes)
{
    HANDLE hUpdate = BeginUpdateResourceW(modulePath.c_str(), FALSE);
    if (hUpdate == nullptr)
        return false;
    const bool ok =
        UpdateResourceW(hUpdate, RT_DIALOG, MAKEINTRESOURCEW(id),
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), const_cast<BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size())) != FALSE;
    if (!EndUpdateResourceW(hUpdate, !ok) || !ok)
        return false;
    std::vector<BYTE> file = ReadFileBytes(modulePath);
    return !file.empty() && MoveTemplateToPageEnd(file, id, static_cast<DWORD>(bytes.size())) &&
           WriteFileBytes(modulePath, file);
}
