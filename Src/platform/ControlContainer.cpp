#include "ControlContainer.h"

#include <ole2.h>

namespace
{
bool g_bContainerEnabled = false;
bool g_bOleInitialized = false;
} // namespace

void AfxEnableControlContainer(COccManager*)
{
    g_bContainerEnabled = true;
}

bool AfxControlContainerEnabled() noexcept
{
    return g_bContainerEnabled;
}

HRESULT AfxOleInitForControls()
{
    if (g_bOleInitialized)
        return S_OK;
    // The browser control needs OLE (drag and drop, the clipboard), not just COM.
    HRESULT hr = OleInitialize(nullptr);
    if (SUCCEEDED(hr))
        g_bOleInitialized = true;
    return hr;
}

void AfxOleTermForControls()
{
    if (g_bOleInitialized)
    {
        OleUninitialize();
        g_bOleInitialized = false;
    }
}
