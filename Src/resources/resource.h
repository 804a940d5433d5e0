// Resource numbers of the program (shared by the resource script and the code).
#pragma once

#define IDD_KESTREL_DIALOG 102
#define IDR_HTML_KESTREL_DIALOG 104
#define IDR_MAINFRAME 128
