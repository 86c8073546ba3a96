// Helpers for the resource tests: a module whose resources a test makes up
// (each held in a heap block of exactly its size, so that a read past the end
// is caught by AddressSanitizer), and small device-independent bitmaps built
// by hand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal.h"

namespace resource_test {

using Bytes = std::vector<std::uint8_t>;

inline void put_word(Bytes& b, std::size_t at, std::uint16_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_dword(Bytes& b, std::size_t at, std::uint32_t v) {
    put_word(b, at, static_cast<std::uint16_t>(v));
    put_word(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// A DIB from rows of pixel values listed top row first: palette indices, or
// 0xRRGGBB for 24 bits. Stored bottom-up unless top_down.
struct DibSpec {
    int width = 0;
    int height = 0;
    int bit_count = 8;
    std::vector<std::uint32_t> palette;   // 0xRRGGBB; biClrUsed is its size
    std::vector<std::vector<std::uint32_t>> rows;
    bool top_down = false;
};

inline std::size_t stride_of(int width, int bit_count) {
    return static_cast<std::size_t>((width * bit_count + 31) / 32 * 4);
}

inline Bytes pack_row(const std::vector<std::uint32_t>& values, int bit_count, std::size_t stride) {
    Bytes row(stride, 0);
    for (std::size_t x = 0; x < values.size(); ++x) {
        std::uint32_t v = values[x];
        switch (bit_count) {
            case 1:
                row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8));
                break;
            case 4:
                row[x / 2] |= static_cast<std::uint8_t>((v & 0xF) << (x % 2 == 0 ? 4 : 0));
                break;
            case 8:
                row[x] = static_cast<std::uint8_t>(v);
                break;
            default:
                row[3 * x] = static_cast<std::uint8_t>(v);
                row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
        }
    }
    return row;
}

// The 40-byte header, the palette and the bits. A non-zero height_field is
// written in place of the height (an icon's header counts its mask's rows).
inline Bytes make_dib(const DibSpec& dib, int height_field = 0) {
    Bytes b;
    put_dword(b, 0, 40);
    put_dword(b, 4, static_cast<std::uint32_t>(dib.width));
    int height = height_field != 0 ? height_field : (dib.top_down ? -dib.height : dib.height);
    put_dword(b, 8, static_cast<std::uint32_t>(height));
    put_word(b, 12, 1);
    put_word(b, 14, static_cast<std::uint16_t>(dib.bit_count));
    put_dword(b, 16, 0);
    put_dword(b, 20, 0);
    put_dword(b, 24, 0);
    put_dword(b, 28, 0);
    put_dword(b, 32, static_cast<std::uint32_t>(dib.palette.size()));
    put_dword(b, 36, 0);
    for (std::uint32_t c : dib.palette) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c >> 16));
        b.push_back(0);
    }
    std::size_t stride = stride_of(dib.width, dib.bit_count);
    for (int i = 0; i < dib.height; ++i) {
        int y = dib.top_down ? i : dib.height - 1 - i;
        Bytes row = pack_row(dib.rows[static_cast<std::size_t>(y)], dib.bit_count, stride);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// A name table from (name, type, id) records, ended by a zero length.
struct NameRecord {
    std::string name;
    WORD type;
    WORD id;
};
inline Bytes make_name_table(const std::vector<NameRecord>& records) {
    Bytes b;
    for (const NameRecord& r : records) {
        std::size_t at = b.size();
        put_word(b, at, static_cast<std::uint16_t>(6 + r.name.size() + 1));
        put_word(b, at + 2, r.type);
        put_word(b, at + 4, r.id);
        b.insert(b.end(), r.name.begin(), r.name.end());
        b.push_back(0);
    }
    put_word(b, b.size(), 0);
    return b;
}

// 0x00RRGGBB of a bitmap's or icon's surface, as the layer stores it.
inline std::uint32_t surface_pixel(const win16::Surface& s, int x, int y) {
    return s.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) + static_cast<std::size_t>(x)];
}

inline std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", v);
    return text;
}

// Owns the resources a test hands to the layer; forgets them afterwards.
class ResourceTest : public ::testing::Test {
protected:
    void TearDown() override { clear(); }

    // Forgets every resource added so far.
    void clear() {
        Win16SetModuleResources(nullptr);
        m_entries.clear();
        m_blocks.clear();
    }

    void add(WORD type, WORD id, const Bytes& bytes) {
        auto block = std::make_unique<std::uint8_t[]>(bytes.size());
        if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
        m_entries.push_back(RESOURCEENTRY{type, id, block.get(), static_cast<DWORD>(bytes.size())});
        m_blocks.push_back(std::move(block));
        m_module = MODULERESOURCES{m_entries.data(), static_cast<WORD>(m_entries.size())};
        Win16SetModuleResources(&m_module);
    }

    // The decoded surface of a loaded bitmap, null when it is not one.
    static const win16::Surface* bitmap_surface(HBITMAP bitmap) {
        const win16::GdiObject* object = win16::gdi_object(bitmap);
        return (object && object->kind == win16::GdiKind::Bitmap) ? &object->bitmap : nullptr;
    }

private:
    std::vector<std::unique_ptr<std::uint8_t[]>> m_blocks;
    std::vector<RESOURCEENTRY> m_entries;
    MODULERESOURCES m_module{nullptr, 0};
};

}   // namespace resource_test
