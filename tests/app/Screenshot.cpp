#include "Screenshot.h"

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

    HDC hScreen = GetDC(nullptr);
    HDC hMem = CreateCompatibleDC(hScreen);
    void* pBits = nullptr;
    HBITMAP hBmp = CreateDIBSection(hScreen, reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS,
                                    &pBits, nullptr, 0);
    bool ok = false;
    if (hBmp != nullptr)
    {
        HGDIOBJ hOld = SelectObject(hMem, hBmp);
        ok = BitBlt(hMem, 0, 0, cx, cy, hScreen, area.left, area.top, SRCCOPY) != FALSE;
        GdiFlush();
        SelectObject(hMem, hOld);
    }
    if (ok)
    {
        BITMAPFILEHEADER bfh = {};
        bfh.bfType = 0x4D42; // "BM"
        bfh.bfOffBits = sizeof(bfh) + sizeof(bih);
        bfh.bfSize = bfh.bfOffBits + bih.biSizeImage;
        HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        ok = hFile != INVALID_HANDLE_VALUE;
        if (ok)
        {
            DWORD written = 0;
            ok = WriteFile(hFile, &bfh, sizeof(bfh), &written, nullptr) &&
                 WriteFile(hFile, &bih, sizeof(bih), &written, nullptr) &&
                 WriteFile(hFile, pBits, bih.biSizeImage, &written, nullptr);
            CloseHandle(hFile);
        }
    }
    if (hBmp != nullptr)
        DeleteObject(hBmp);
    DeleteDC(hMem);
    ReleaseDC(nullptr, hScreen);
    return ok;
}
