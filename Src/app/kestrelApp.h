// The application: checks for the framework at start-up and ends with
// exit code 0 when it is there, 1 after showing the notice when it is not.
#pragma once

#include "platform/WinApp.h"

class CkestrelApp : public CWinAppEx
{
public:
    CkestrelApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    int m_nExitCode; // what the process ends with

    DECLARE_MESSAGE_MAP()
};

extern CkestrelApp theApp;
