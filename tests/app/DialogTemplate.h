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

// Makes the template id of the module file (language neutral) exactly these
// bytes, also bytes that the resource compiler would refuse as a template. The
// bytes are the last of the file, and the file ends on a page boundary: in a
// module loaded as data (a flat view of the file) a read past them faults.
// False when the file can't be updated.
bool WriteDialogTemplate(const std::wstring& modulePath, WORD id, const std::vector<BYTE>& bytes);
