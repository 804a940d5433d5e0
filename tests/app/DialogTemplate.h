// A dialog template as stored in a module's resources, read from the file
// itself (loaded as data), so tests compare the window with what was built in.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct DialogTemplate
{
    bool extended = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    short cx = 0, cy = 0; // dialog units
    std::wstring caption;
    std::vector<BYTE> bytes; // the whole template, for making a copy of the dialog
};

// False when the module or the template can't be loaded.
bool ReadDialogTemplate(const std::wstring& modulePath, WORD id, DialogTemplate* pTemplate);
