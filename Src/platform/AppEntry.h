// The start-up and exit protocol that drives the one application object.
//
// AfxWinMain initialises the platform (AfxWinInit), then calls the
// application's InitInstance. When that returns FALSE no message loop runs: the
// main window, if one is still set, is destroyed, ExitInstance is called at once,
// and what it returns becomes the process's exit code.
#pragma once

#include <windows.h>

// Makes hInstance the program's module and its resource module; FALSE when no
// application object exists or its name can't be found.
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
// -1 when AfxWinInit fails; then neither InitInstance nor ExitInstance runs.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
