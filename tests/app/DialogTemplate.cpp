#include "DialogTemplate.h"

#include "support/Handles.h"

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
