// Paths as CMake gives them (Unix) and as the test programs see them (Wine).
#pragma once

#include <string>

// Unix path -> the Z: drive path Wine maps it to.
std::wstring WinePath(const char* unixPath);
