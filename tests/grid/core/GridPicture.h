// The grid window tests' view of what a grid paints: the grid drawn into a 32-bit bitmap of the
// given size, its pixels kept to be read one by one or a rectangle at a time.
#pragma once

#include <windows.h>

#include <cstring>
#include <vector>

#include "GXGridWnd.h"

class Picture {
 public:
  Picture(CGXGridWnd& grid, int w, int h) : m_w(w), m_pixels((size_t)w * (size_t)h) {
    HDC hScreen = ::GetDC(nullptr);
    HDC hDC = ::CreateCompatibleDC(hScreen);
    ::ReleaseDC(nullptr, hScreen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    HBITMAP hBitmap = ::CreateDIBSection(hDC, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
    grid.DrawGrid(hDC, CRect(0, 0, w, h));
    ::GdiFlush();
    if (pBits != nullptr)
      std::memcpy(m_pixels.data(), pBits, m_pixels.size() * sizeof(DWORD));
    ::SelectObject(hDC, hOld);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hDC);
  }
  // As a COLORREF (red low).
  COLORREF At(int x, int y) const {
    const DWORD p = m_pixels[(size_t)y * (size_t)m_w + (size_t)x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // The pixels inside a rectangle's border, row by row.
  std::vector<DWORD> Block(const CRect& r) const {
    std::vector<DWORD> out;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
      for (int x = r.left + 1; x < r.right - 1; ++x)
        out.push_back(m_pixels[(size_t)y * (size_t)m_w + (size_t)x]);
    return out;
  }

 private:
  int m_w;
  std::vector<DWORD> m_pixels;
};
