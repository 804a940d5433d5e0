// Owners for COM pointers, BSTRs and VARIANTs, and the interface tables that
// the QueryInterface of our own COM objects searches.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <oleauto.h>

#include <cstddef>

#include "Exceptions.h"

// An IDispatch that offers no type information and no names: what the sinks
// and the site's ambient properties are, since their callers know the DISPIDs.
class CDispatchWithoutTypeInfo : public IDispatch
{
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                            LCID lcid, DISPID* rgDispId) override;

protected:
    ~CDispatchWithoutTypeInfo() = default;
};

// Holds one reference to a COM object, released when the holder goes.
template <class T> class ComPtr
{
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Takes a reference of its own: the caller keeps the one it had.
    ComPtr(T* p) noexcept : m_p(p)
    {
        if (m_p != nullptr)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& src) noexcept : ComPtr(src.m_p) {}
    ComPtr(ComPtr&& src) noexcept : m_p(src.m_p) { src.m_p = nullptr; }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr src) noexcept
    {
        T* p = m_p;
        m_p = src.m_p;
        src.m_p = p;
        return *this;
    }

    // Lets the reference go. The holder is cleared before Release runs, so an
    // object that calls back into its holder while it dies finds it empty.
    void Reset() noexcept
    {
        if (T* p = m_p)
        {
            m_p = nullptr;
            p->Release();
        }
    }

    // Takes over a reference that the caller owns (a new object's first one).
    void Attach(T* p) noexcept
    {
        Reset();
        m_p = p;
    }

    // The slot for an out-parameter: whatever was held is let go first.
    T** Receive() noexcept
    {
        Reset();
        return &m_p;
    }

    template <class U> HRESULT QueryTo(ComPtr<U>& dst) const noexcept
    {
        U** ppv = dst.Receive();
        if (m_p == nullptr)
            return E_POINTER;
        return m_p->QueryInterface(__uuidof(U), reinterpret_cast<void**>(ppv));
    }

    T* Get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Owns a BSTR.
class ScopedBstr
{
public:
    ScopedBstr() noexcept = default;
    // A copy of the first cch characters; throws CMemoryException when the
    // system has no memory for it.
    ScopedBstr(const wchar_t* pch, UINT cch) : m_bstr(SysAllocStringLen(pch, cch))
    {
        if (m_bstr == nullptr)
            AfxThrowMemoryException();
    }
    explicit ScopedBstr(const wchar_t* psz) : ScopedBstr(psz, static_cast<UINT>(lstrlenW(psz))) {}
    ~ScopedBstr() { SysFreeString(m_bstr); }
    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;

    BSTR Get() const noexcept { return m_bstr; }
    // Gives the string away (to a VARIANT that will own it).
    BSTR Detach() noexcept
    {
        BSTR bstr = m_bstr;
        m_bstr = nullptr;
        return bstr;
    }
    BSTR* Receive() noexcept
    {
        SysFreeString(m_bstr);
        m_bstr = nullptr;
        return &m_bstr;
    }
    // A null BSTR is the empty string.
    UINT Length() const noexcept { return SysStringLen(m_bstr); }

private:
    BSTR m_bstr = nullptr;
};

// Owns a VARIANT and whatever it holds.
class ScopedVariant
{
public:
    ScopedVariant() noexcept { VariantInit(&m_var); }
    ~ScopedVariant() { VariantClear(&m_var); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;

    VARIANT* Get() noexcept { return &m_var; }
    const VARIANT* Get() const noexcept { return &m_var; }
    VARIANT* Receive() noexcept
    {
        VariantClear(&m_var);
        return &m_var;
    }

private:
    VARIANT m_var;
};

// Whether two interface pointers belong to one COM object: only their IUnknown
// tells (the same object hands out different pointers for different interfaces).
bool IsSameComObject(IUnknown* pA, IUnknown* pB) noexcept;

// One row of a COM object's interface table: the interface and where its
// vtable pointer sits inside the object. The table ends with a null IID.
struct ComInterfaceEntry
{
    const IID* piid;
    std::ptrdiff_t offset;
};

// The offset of interface Iface inside Class, reached through Via when Class
// inherits Iface more than once (IOleWindow through both IOleInPlaceSite and
// IOleInPlaceFrame, say). Any non-zero address will do for the calculation.
#define KESTREL_COM_OFFSET(Class, Via, Iface)                                                      \
    (reinterpret_cast<char*>(                                                                      \
         static_cast<Iface*>(static_cast<Via*>(reinterpret_cast<Class*>(8)))) -                    \
     reinterpret_cast<char*>(8))
#define COM_INTERFACE_ENTRY(Class, Iface)                                                          \
    ComInterfaceEntry                                                                              \
    {                                                                                              \
        &__uuidof(Iface), KESTREL_COM_OFFSET(Class, Iface, Iface)                                  \
    }
#define COM_INTERFACE_ENTRY2(Class, Iface, Via)                                                    \
    ComInterfaceEntry                                                                              \
    {                                                                                              \
        &__uuidof(Iface), KESTREL_COM_OFFSET(Class, Via, Iface)                                    \
    }
#define COM_INTERFACE_END()                                                                        \
    ComInterfaceEntry                                                                              \
    {                                                                                              \
        nullptr, 0                                                                                 \
    }

// QueryInterface over a table: IUnknown is the table's first interface, every
// other IID the row that names it. Adds the reference on success; clears *ppv
// on failure.
HRESULT ComQueryInterface(void* pThis, const ComInterfaceEntry* pTable, REFIID riid, void** ppv);

// QueryInterface of an event sink: a bare IDispatch that also answers to the
// dispinterface it receives (a connection point asks for that before it calls).
HRESULT ComQueryEventSink(IDispatch* pThis, REFIID riidEvents, REFIID riid, void** ppv);
