// CString: a reference-counted, copy-on-write UTF-16 string.
//
// The text lives behind a header {refs, length, capacity}; every empty string
// shares one static header, so no member ever has to test for null. Copies share
// the text until one of them writes; every writer first makes the text its own.
#pragma once

#include <windows.h>

#include "Exceptions.h"

class CString
{
public:
    CString() noexcept;
    CString(const wchar_t* psz); // null gives the empty string
    CString(const CString& src) noexcept;
    ~CString();

    CString& operator=(const CString& src) noexcept;
    CString& operator=(const wchar_t* psz);
    // Converts from the current thread's ANSI code page (CP_THREAD_ACP).
    CString& operator=(const char* psz);

    int GetLength() const noexcept { return Data()->nLength; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    const wchar_t* GetString() const noexcept { return m_pszData; }
    operator const wchar_t*() const noexcept { return m_pszData; }

    // Position of the first occurrence of pszSub at or after iStart, or -1.
    // Exact comparison, code unit by code unit.
    int Find(const wchar_t* pszSub, int iStart = 0) const;

    // printf-style formatting of wide text: %s takes a wide string.
    void Format(const wchar_t* pszFormat, ...);

    // A writable buffer of at least nMinBufferLength characters plus a terminator,
    // owned by this string alone. ReleaseBuffer sets the length (-1: up to the
    // first zero) and writes the terminator.
    wchar_t* GetBuffer(int nMinBufferLength);
    void ReleaseBuffer(int nNewLength = -1);

    void Empty() noexcept;

    friend bool operator==(const CString& a, const wchar_t* b) noexcept;
    friend bool operator!=(const CString& a, const wchar_t* b) noexcept { return !(a == b); }

private:
    struct CStringData
    {
        long nRefs; // the shared empty header has -1: never counted, never freed
        int nLength;
        int nAllocLength;
        wchar_t* chars() noexcept { return reinterpret_cast<wchar_t*>(this + 1); }
    };

    CStringData* Data() const noexcept { return reinterpret_cast<CStringData*>(m_pszData) - 1; }
    static CStringData* EmptyData() noexcept;
    static CStringData* Allocate(int nLength);
    static void Release(CStringData* pData) noexcept;

    void Attach(CStringData* pData) noexcept { m_pszData = pData->chars(); }
    void SetText(const wchar_t* pch, int nLength);
    void PrepareWrite(int nLength);

    wchar_t* m_pszData;
};
