#include "ComSupport.h"

bool IsSameComObject(IUnknown* pA, IUnknown* pB) noexcept
{
    if (pA == nullptr || pB == nullptr)
        return false;
    ComPtr<IUnknown> spA;
    ComPtr<IUnknown> spB;
    if (FAILED(pA->QueryInterface(IID_PPV_ARGS(spA.Receive()))) ||
        FAILED(pB->QueryInterface(IID_PPV_ARGS(spB.Receive()))))
        return false;
    return spA.Get() == spB.Get();
}

HRESULT ComQueryInterface(void* pThis, const ComInterfaceEntry* pTable, REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    const ComInterfaceEntry* pFound = nullptr;
    if (IsEqualIID(riid, IID_IUnknown))
        pFound = pTable;
    else
    {
        for (const ComInterfaceEntry* pEntry = pTable; pEntry->piid != nullptr; ++pEntry)
        {
            if (IsEqualIID(riid, *pEntry->piid))
            {
                pFound = pEntry;
                break;
            }
        }
    }
    if (pFound == nullptr)
        return E_NOINTERFACE;
    auto pUnk = reinterpret_cast<IUnknown*>(static_cast<char*>(pThis) + pFound->offset);
    pUnk->AddRef();
    *ppv = pUnk;
    return S_OK;
}

HRESULT ComQueryEventSink(IDispatch* pThis, REFIID riidEvents, REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) &&
        !IsEqualIID(riid, riidEvents))
        return E_NOINTERFACE;
    *ppv = pThis;
    pThis->AddRef();
    return S_OK;
}

HRESULT CDispatchWithoutTypeInfo::GetTypeInfoCount(UINT* pctinfo)
{
    if (pctinfo == nullptr)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT CDispatchWithoutTypeInfo::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo != nullptr)
        *ppTInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT CDispatchWithoutTypeInfo::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}
