// What the icon probe (IconProbe.cpp, a library put into the program under
// test) and the tests that ask it agree on.
#pragma once

#include <windows.h>

// Posted to the window: the probe answers by setting the three properties.
constexpr const wchar_t* kIconProbeMessage = L"kestrel.test.ReadIcons";
constexpr const wchar_t* kIconProbeBig = L"kestrel.test.IconBig";
constexpr const wchar_t* kIconProbeSmall = L"kestrel.test.IconSmall";
constexpr const wchar_t* kIconProbeDone = L"kestrel.test.IconsRead";
constexpr const char* kIconProbeHook = "KestrelIconProbeHook";
