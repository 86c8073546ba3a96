// Helpers for the GDI tests: a memory DC with a bitmap of its own to draw
// into and read back, and a compact dump of its pixels for failure messages.
#pragma once

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "internal.h"

namespace gdi_test {

inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kGreen = RGB(0, 255, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);

// A width x height memory bitmap selected into a memory DC, filled with one
// colour. Everything is given back on destruction.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = kWhite) : m_width(width), m_height(height) {
        m_dc = CreateCompatibleDC(0);
        m_bitmap = CreateCompatibleBitmap(m_dc, width, height);
        m_old = SelectObject(m_dc, m_bitmap);
        clear(fill);
    }
    ~Canvas() {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    COLORREF at(int x, int y) const { return GetPixel(m_dc, x, y); }
    void clear(COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all{0, 0, m_width, m_height};
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    const win16::Surface& surface() const { return win16::gdi_object(m_bitmap)->bitmap; }
    bool same_pixels(const Canvas& other) const { return surface().pixels == other.surface().pixels; }

    // One character per pixel: '.' for white, '#' for black, 'o' for any
    // other colour; one text line per row.
    std::string picture() const {
        std::ostringstream out;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                COLORREF c = at(x, y);
                out << (c == kWhite ? '.' : c == kBlack ? '#' : 'o');
            }
            out << '\n';
        }
        return out.str();
    }

private:
    int m_width;
    int m_height;
    HDC m_dc = 0;
    HBITMAP m_bitmap = 0;
    HGDIOBJ m_old = 0;
};

}   // namespace gdi_test
