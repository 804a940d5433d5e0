// Screenshots for a person to look at (the test run turns them into PNG).
#pragma once

#include <windows.h>

#include <string>

// Copies this part of the screen into a 24-bit BMP file; false on failure.
bool SaveScreenBmp(const RECT& area, const std::wstring& path);
