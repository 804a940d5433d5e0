#include "Screenshot.h"

#include "support/Handles.h"

#include <vector>

bool SaveScreenBmp(const RECT& area, const std::wstring& path)
{
    const int cx = area.right - area.left;
    const int cy = area.bottom - area.top;
    if (cx <= 0 || cy <= 0)
        return false;

    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof(bih);
    bih.biWidth = cx;
    bih.biHeight = cy; // bottom-up, as BMP files store it
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    const DWORD stride = (static_cast<DWORD>(cx) * 3 + 3) & ~3u;
    bih.biSizeImage = stride * static_cast<DWORD>(cy);

    const ScopedScreenDC screen(GetDC(nullptr));
    const ScopedMemoryDC mem(CreateCompatibleDC(screen.Get()));
    void* pBits = nullptr;
    const ScopedBitmap bitmap(CreateDIBSection(screen.Get(), reinterpret_cast<BITMAPINFO*>(&bih),
                                               DIB_RGB_COLORS, &pBits, nullptr, 0));
    if (!bitmap)
        return false;
    // Selected out again before its owner deletes it.
    HGDIOBJ hOld = SelectObject(mem.Get(), bitmap.Get());
    const bool copied =
        BitBlt(mem.Get(), 0, 0, cx, cy, screen.Get(), area.left, area.top, SRCCOPY) != FALSE;
    GdiFlush();
    SelectObject(mem.Get(), hOld);
    if (!copied)
        return false;

    BITMAPFILEHEADER bfh = {};
    bfh.bfType = 0x4D42; // "BM"
    bfh.bfOffBits = sizeof(bfh) + sizeof(bih);
    bfh.bfSize = bfh.bfOffBits + bih.biSizeImage;
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    const ScopedCloseHandle file(hFile);
    DWORD written = 0;
    return WriteFile(file.Get(), &bfh, sizeof(bfh), &written, nullptr) &&
           WriteFile(file.Get(), &bih, sizeof(bih), &written, nullptr) &&
           WriteFile(file.Get(), pBits, bih.biSizeImage, &written, nullptr);
}
