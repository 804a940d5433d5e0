// Hosting of ActiveX controls in dialogs.
#pragma once

#include <windows.h>

class COccManager;

// Installs the default control container (pManager null). OLE itself is set up
// only when a control is first created, so a run that shows no control pays
// nothing for it.
void AfxEnableControlContainer(COccManager* pManager = nullptr);
bool AfxControlContainerEnabled() noexcept;

// Initialises OLE on the user-interface thread, once; undone when the entry
// routine ends.
HRESULT AfxOleInitForControls();
void AfxOleTermForControls();
