#include "String.h"

#include <cassert>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>

void AfxThrowMemoryException()
{
    throw CMemoryException();
}

void AfxThrowOleException(SCODE sc)
{
    throw COleException(sc);
}

namespace
{
// The header of every empty string, followed by its terminator.
struct
{
    long nRefs;
    int nLength;
    int nAllocLength;
    wchar_t chNil;
} g_emptyString = {-1, 0, 0, L'\0'};
} // namespace

CString::CStringData* CString::EmptyData() noexcept
{
    return reinterpret_cast<CStringData*>(&g_emptyString);
}

CString::CStringData* CString::Allocate(int nLength)
{
    if (nLength < 0)
        AfxThrowOleException(E_INVALIDARG);
    if (nLength == 0)
        return EmptyData();
    if (static_cast<size_t>(nLength) > (INT_MAX - sizeof(CStringData)) / sizeof(wchar_t) - 1)
        AfxThrowMemoryException();
    void* p = std::malloc(sizeof(CStringData) + (nLength + 1) * sizeof(wchar_t));
    if (p == nullptr)
        AfxThrowMemoryException();
    CStringData* pData = static_cast<CStringData*>(p);
    pData->nRefs = 1;
    pData->nLength = 0;
    pData->nAllocLength = nLength;
    pData->chars()[0] = L'\0';
    return pData;
}

void CString::Release(CStringData* pData) noexcept
{
    // A counted header is never released more often than it was held.
    assert(pData->nRefs > 0 || pData == EmptyData());
    if (pData->nRefs >= 0 && InterlockedDecrement(&pData->nRefs) == 0)
        std::free(pData);
}

CString::CString() noexcept
{
    Attach(EmptyData());
}

CString::CString(const wchar_t* psz)
{
    Attach(EmptyData());
    if (psz != nullptr)
        SetText(psz, static_cast<int>(std::wcslen(psz)));
}

CString::CString(const CString& src) noexcept
{
    CStringData* pData = src.Data();
    assert(pData->nRefs > 0 || pData == EmptyData()); // a live header: held, or the empty one
    if (pData->nRefs >= 0)
        InterlockedIncrement(&pData->nRefs);
    Attach(pData);
}

CString::~CString()
{
    Release(Data());
}

CString& CString::operator=(const CString& src) noexcept
{
    CStringData* pNew = src.Data();
    assert(pNew->nRefs > 0 || pNew == EmptyData()); // a live header: held, or the empty one
    if (pNew != Data())
    {
        if (pNew->nRefs >= 0)
            InterlockedIncrement(&pNew->nRefs);
        Release(Data());
        Attach(pNew);
    }
    return *this;
}

CString& CString::operator=(const wchar_t* psz)
{
    if (psz == nullptr)
        Empty();
    else
        SetText(psz, static_cast<int>(std::wcslen(psz)));
    return *this;
}

CString& CString::operator=(const char* psz)
{
    if (psz == nullptr || *psz == '\0')
    {
        Empty();
        return *this;
    }
    // -1: the source's terminator is converted too, and counted.
    int nChars = MultiByteToWideChar(CP_THREAD_ACP, 0, psz, -1, nullptr, 0);
    if (nChars <= 0)
        AfxThrowOleException(E_INVALIDARG);
    CStringData* pData = Allocate(nChars - 1);
    MultiByteToWideChar(CP_THREAD_ACP, 0, psz, -1, pData->chars(), nChars);
    pData->nLength = nChars - 1;
    Release(Data());
    Attach(pData);
    return *this;
}

void CString::SetText(const wchar_t* pch, int nLength)
{
    if (nLength == 0)
    {
        Empty();
        return;
    }
    // The source may be this string's own text: build apart, then swap.
    CStringData* pData = Allocate(nLength);
    std::wmemcpy(pData->chars(), pch, nLength);
    pData->chars()[nLength] = L'\0';
    pData->nLength = nLength;
    Release(Data());
    Attach(pData);
}

void CString::PrepareWrite(int nLength)
{
    CStringData* pOld = Data();
    if (pOld->nRefs == 1 && pOld->nAllocLength >= nLength)
        return;
    int nCopy = pOld->nLength;
    int nAlloc = nLength > nCopy ? nLength : nCopy;
    if (nAlloc == 0)
        nAlloc = 1; // a writable buffer is never the shared empty one
    CStringData* pData = Allocate(nAlloc);
    std::wmemcpy(pData->chars(), pOld->chars(), nCopy + 1);
    pData->nLength = nCopy;
    Release(pOld);
    Attach(pData);
}

int CString::Find(const wchar_t* pszSub, int iStart) const
{
    if (pszSub == nullptr)
        AfxThrowOleException(E_INVALIDARG);
    int nLength = GetLength();
    if (iStart < 0 || iStart > nLength)
        return -1;
    int nSub = static_cast<int>(std::wcslen(pszSub));
    for (int i = iStart; i + nSub <= nLength; ++i)
    {
        if (std::wmemcmp(m_pszData + i, pszSub, nSub) == 0)
            return i;
    }
    return -1;
}

void CString::Format(const wchar_t* pszFormat, ...)
{
    if (pszFormat == nullptr)
        AfxThrowOleException(E_INVALIDARG);
    va_list args;
    va_start(args, pszFormat);
    va_list measure;
    va_copy(measure, args);
    // msvcrt's wide formatting: %s takes a wide string.
    int nLength = _vscwprintf(pszFormat, measure);
    va_end(measure);
    if (nLength < 0)
    {
        va_end(args);
        AfxThrowOleException(E_INVALIDARG);
    }
    CStringData* pData;
    try
    {
        pData = Allocate(nLength);
    }
    catch (...)
    {
        va_end(args);
        throw;
    }
    if (nLength > 0)
    {
        _vsnwprintf(pData->chars(), nLength + 1, pszFormat, args);
        pData->chars()[nLength] = L'\0';
        pData->nLength = nLength;
    }
    va_end(args);
    Release(Data());
    Attach(pData);
}

wchar_t* CString::GetBuffer(int nMinBufferLength)
{
    if (nMinBufferLength < 0)
        AfxThrowOleException(E_INVALIDARG);
    PrepareWrite(nMinBufferLength);
    return m_pszData;
}

void CString::ReleaseBuffer(int nNewLength)
{
    CStringData* pData = Data();
    if (pData == EmptyData())
        return;
    if (nNewLength == -1)
        nNewLength = static_cast<int>(wcsnlen(m_pszData, pData->nAllocLength));
    if (nNewLength < 0 || nNewLength > pData->nAllocLength)
        AfxThrowOleException(E_INVALIDARG);
    if (pData->nRefs > 1)
    {
        // A copy shares the text: this string takes its own, of the same size.
        CStringData* pOwn = Allocate(pData->nAllocLength);
        std::wmemcpy(pOwn->chars(), pData->chars(), nNewLength);
        Release(pData);
        Attach(pOwn);
        pData = pOwn;
    }
    pData->nLength = nNewLength;
    m_pszData[nNewLength] = L'\0';
}

void CString::Empty() noexcept
{
    Release(Data());
    Attach(EmptyData());
}

bool operator==(const CString& a, const wchar_t* b) noexcept
{
    if (b == nullptr)
        return a.IsEmpty();
    return std::wcscmp(a.GetString(), b) == 0;
}
