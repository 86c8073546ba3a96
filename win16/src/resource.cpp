// The program's resources: finding an entry by type and id, or by name
// through the name table, and turning bitmap and icon resources into GDI
// objects. A resource is untrusted bytes: every size and offset is checked
// against its length before it is read, and a bad one loads as nothing.
//
// The name table (RT_NAMETABLE) is a run of records, numbers little-endian:
//   WORD length   bytes in the record: these six and the name with its zero
//   WORD type     resource type the name belongs to (RT_BITMAP, ...)
//   WORD id       the numeric id the name stands for
//   name          zero-terminated, compared without regard to case
// A record of length 0, or the end of the resource, ends the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "backend/png_decode.h"
#include "internal.h"

namespace win16 {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Any non-zero value serves; the program only hands it back to us.
constexpr HINSTANCE kModuleInstance = 0x0F00;

// Larger pictures than this are refused rather than allocated.
constexpr std::int64_t kMaxSide = 4096;

constexpr std::size_t kInfoHeaderSize = 40;
constexpr DWORD kBiRgb = 0;

MODULERESOURCES s_resources{nullptr, 0};

// Icons are shared, as LoadIcon's are: one object per icon resource id,
// made on first use and never released.
std::vector<std::pair<WORD, HICON>> s_icons;

// ---------------------------------------------------------------------------
// Reading untrusted bytes

bool fits(Bytes b, std::uint64_t at, std::uint64_t count) {
    return at <= b.size() && count <= b.size() - at;
}

// Callers check fits() first.
WORD word_at(Bytes b, std::size_t at) {
    return static_cast<WORD>(b[at] | (b[at + 1] << 8));
}
DWORD dword_at(Bytes b, std::size_t at) {
    return static_cast<DWORD>(word_at(b, at)) | (DWORD{word_at(b, at + 2)} << 16);
}
std::int32_t long_at(Bytes b, std::size_t at) {
    return static_cast<std::int32_t>(dword_at(b, at));
}

// ---------------------------------------------------------------------------
// Finding resources

std::optional<Bytes> find_resource(WORD type, WORD id) {
    if (!s_resources.entries) return std::nullopt;
    for (WORD i = 0; i < s_resources.count; ++i) {
        const RESOURCEENTRY& e = s_resources.entries[i];
        if (e.type == type && e.id == id && e.data && e.size > 0) return Bytes(e.data, e.size);
    }
    return std::nullopt;
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares a zero-terminated name in the table with the one asked for.
bool same_name(Bytes stored, const char* asked) {
    std::size_t i = 0;
    for (; i < stored.size() && stored[i] != 0; ++i, ++asked)
        if (*asked == 0 || upper(static_cast<char>(stored[i])) != upper(*asked)) return false;
    return i < stored.size() && *asked == 0;
}

// The id that the name table gives a name of this type; nothing when the
// table is missing, has no such name, or breaks off before the name is found.
std::optional<WORD> id_for_name(WORD type, const char* name) {
    std::optional<Bytes> table = find_resource(RT_NAMETABLE, 1);
    if (!table) return std::nullopt;
    constexpr std::size_t kRecordHeader = 6;
    std::size_t at = 0;
    while (fits(*table, at, 2)) {
        WORD length = word_at(*table, at);
        if (length == 0) break;
        if (length <= kRecordHeader || !fits(*table, at, length)) break;
        Bytes stored = table->subspan(at + kRecordHeader, length - kRecordHeader);
        if (word_at(*table, at + 2) == type && same_name(stored, name)) return word_at(*table, at + 4);
        at += length;
    }
    return std::nullopt;
}

std::optional<WORD> resource_id(WORD type, LPCSTR name) {
    if (IS_INTRESOURCE(name)) return static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    return id_for_name(type, name);
}

// ---------------------------------------------------------------------------
// Device-independent bitmaps: BITMAPINFOHEADER, palette, bits.

enum class DibKind { Bitmap, Icon };   // an icon's header counts its mask's rows too

struct DibLayout {
    int width = 0;
    int height = 0;
    bool top_down = false;
    int bit_count = 0;
    std::vector<std::uint32_t> palette;   // 0x00RRGGBB
    std::size_t bits_at = 0;              // first stored row
    std::size_t stride = 0;               // bytes a row, padded to 32 bits
};

std::size_t row_stride(std::int64_t width, int bit_count) {
    return static_cast<std::size_t>((width * bit_count + 31) / 32 * 4);
}

bool supported_bit_count(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// Reads the palette of colours after the header; false when it runs past
// the end. For 24 bits a palette may be present and is skipped.
bool read_palette(Bytes dib, std::size_t at, std::uint64_t count, DibLayout& layout) {
    if (!fits(dib, at, count * 4)) return false;
    if (layout.bit_count == 24) return true;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t p = at + 4 * i;
        layout.palette.push_back((std::uint32_t{dib[p + 2]} << 16) | (std::uint32_t{dib[p + 1]} << 8) | dib[p]);
    }
    return true;
}

// Checks a DIB's header, palette and bits against its length and says where
// everything is; nothing for a malformed, compressed or unsupported one.
std::optional<DibLayout> parse_dib(Bytes dib, DibKind kind) {
    if (!fits(dib, 0, kInfoHeaderSize)) return std::nullopt;
    DWORD header_size = dword_at(dib, 0);
    std::int64_t width = long_at(dib, 4);
    std::int64_t height = long_at(dib, 8);
    WORD planes = word_at(dib, 12);
    int bit_count = word_at(dib, 14);
    DWORD compression = dword_at(dib, 16);
    DWORD colours_used = dword_at(dib, 32);

    if (header_size < kInfoHeaderSize || header_size > dib.size()) return std::nullopt;
    if (planes != 1 || !supported_bit_count(bit_count) || compression != kBiRgb) return std::nullopt;
    if (kind == DibKind::Icon) {
        if (height <= 0 || height % 2 != 0) return std::nullopt;
        height /= 2;
    }
    DibLayout layout;
    layout.top_down = height < 0;
    height = height < 0 ? -height : height;
    if (width <= 0 || height == 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    layout.bit_count = bit_count;

    std::uint64_t palette_size = bit_count <= 8 ? (std::uint64_t{1} << bit_count) : 0;
    std::uint64_t colours = colours_used != 0 ? colours_used : palette_size;
    if (bit_count <= 8 && colours > palette_size) return std::nullopt;
    if (!read_palette(dib, header_size, colours, layout)) return std::nullopt;

    layout.bits_at = header_size + static_cast<std::size_t>(colours) * 4;
    layout.stride = row_stride(width, bit_count);
    if (!fits(dib, layout.bits_at, std::uint64_t{layout.stride} * layout.height)) return std::nullopt;
    return layout;
}

// One pixel of a stored row. A palette index past the palette's end gives
// black, as there is no colour to show.
std::uint32_t pixel_at(Bytes row, int x, const DibLayout& layout) {
    auto ux = static_cast<std::size_t>(x);
    std::size_t index = 0;
    switch (layout.bit_count) {
        case 1:
            index = (row[ux / 8] >> (7 - ux % 8)) & 1;
            break;
        case 4:
            index = (row[ux / 2] >> (ux % 2 == 0 ? 4 : 0)) & 0xF;
            break;
        case 8:
            index = row[ux];
            break;
        default: {
            const std::size_t p = ux * 3;
            return (std::uint32_t{row[p + 2]} << 16) | (std::uint32_t{row[p + 1]} << 8) | row[p];
        }
    }
    return index < layout.palette.size() ? layout.palette[index] : 0;
}

// The stored row that is picture row y (0 at the top).
Bytes stored_row(Bytes dib, std::size_t first_row_at, std::size_t stride, int height, bool top_down, int y) {
    int stored = top_down ? y : height - 1 - y;
    return dib.subspan(first_row_at + static_cast<std::size_t>(stored) * stride, stride);
}

Surface decode_pixels(Bytes dib, const DibLayout& layout) {
    Surface s;
    s.resize(layout.width, layout.height);
    for (int y = 0; y < layout.height; ++y) {
        Bytes row = stored_row(dib, layout.bits_at, layout.stride, layout.height, layout.top_down, y);
        std::uint32_t* out = s.row(y);
        for (int x = 0; x < layout.width; ++x)
            out[x] = pixel_at(row, x, layout);
    }
    return s;
}

// ---------------------------------------------------------------------------
// Icons: an .ico file image, a directory of images each a DIB whose colour
// bits are followed by a 1-bit mask (1: transparent), or a PNG file. The
// layer draws the DIB; the PNG images are the icon at the desktop's sizes,
// for the host's window icon.

constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr int kIconSide = 32;

struct IconImage {
    int width = 0;   // as the directory says (0 for 256 and more)
    int height = 0;
    Bytes data;
};

// The images of the directory that fit the resource, in its order; nothing
// when the directory itself does not fit.
std::optional<std::vector<IconImage>> icon_images(Bytes ico) {
    if (!fits(ico, 0, kIconDirSize) || word_at(ico, 0) != 0 || word_at(ico, 2) != 1) return std::nullopt;
    WORD count = word_at(ico, 4);
    if (count == 0 || !fits(ico, kIconDirSize, std::uint64_t{count} * kIconEntrySize)) return std::nullopt;
    std::vector<IconImage> images;
    for (WORD i = 0; i < count; ++i) {
        std::size_t e = kIconDirSize + i * kIconEntrySize;
        DWORD size = dword_at(ico, e + 8);
        DWORD offset = dword_at(ico, e + 12);
        if (fits(ico, offset, size)) images.push_back({ico[e], ico[e + 1], ico.subspan(offset, size)});
    }
    return images;
}

// The DIB image for a 32 x 32 icon, else the first DIB image.
std::optional<Bytes> choose_icon_image(const std::vector<IconImage>& images) {
    std::optional<Bytes> chosen;
    for (const IconImage& image : images) {
        if (is_png(image.data)) continue;
        if (image.width == kIconSide && image.height == kIconSide) return image.data;
        if (!chosen) chosen = image.data;
    }
    return chosen;
}

std::optional<std::vector<std::uint8_t>> decode_mask(Bytes image, const DibLayout& layout) {
    std::size_t mask_at = layout.bits_at + layout.stride * static_cast<std::size_t>(layout.height);
    std::size_t mask_stride = row_stride(layout.width, 1);
    if (!fits(image, mask_at, std::uint64_t{mask_stride} * layout.height)) return std::nullopt;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(layout.width) *
                                   static_cast<std::size_t>(layout.height));
    for (int y = 0; y < layout.height; ++y) {
        Bytes row = stored_row(image, mask_at, mask_stride, layout.height, false, y);
        for (int x = 0; x < layout.width; ++x) {
            auto ux = static_cast<std::size_t>(x);
            mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(layout.width) + ux] =
                (row[ux / 8] >> (7 - ux % 8)) & 1;
        }
    }
    return mask;
}

HICON decode_icon(Bytes ico) {
    std::optional<std::vector<IconImage>> images = icon_images(ico);
    if (!images) return 0;
    std::optional<Bytes> image = choose_icon_image(*images);
    if (!image) return 0;
    std::optional<DibLayout> layout = parse_dib(*image, DibKind::Icon);
    if (!layout) return 0;
    std::optional<std::vector<std::uint8_t>> mask = decode_mask(*image, *layout);
    if (!mask) return 0;
    HICON icon = create_icon(decode_pixels(*image, *layout), std::move(*mask));
    if (GdiObject* object = gdi_object(icon)) {
        for (const IconImage& png : *images)
            if (is_png(png.data)) object->png_images.push_back(png.data);
    }
    return icon;
}

}   // namespace

// ---------------------------------------------------------------------------

void set_module_resources(const MODULERESOURCES* resources) {
    s_resources = (resources && resources->entries) ? *resources : MODULERESOURCES{nullptr, 0};
    s_icons.clear();
    forget_accelerator_tables();
}

std::optional<std::pair<WORD, std::span<const std::uint8_t>>> module_resource(WORD type, LPCSTR name) {
    std::optional<WORD> id = resource_id(type, name);
    if (!id) return std::nullopt;
    std::optional<Bytes> bytes = find_resource(type, *id);
    if (!bytes) return std::nullopt;
    return std::make_pair(*id, *bytes);
}

HBITMAP load_bitmap_resource(LPCSTR name) {
    auto found = module_resource(RT_BITMAP, name);
    if (!found) return 0;
    Bytes dib = found->second;
    std::optional<DibLayout> layout = parse_dib(dib, DibKind::Bitmap);
    if (!layout) return 0;
    HBITMAP bitmap = create_bitmap(layout->width, layout->height);
    GdiObject* object = gdi_object(bitmap);
    if (!object) return 0;
    object->bitmap = decode_pixels(dib, *layout);
    if (!IS_INTRESOURCE(name)) object->resource_name = name;
    return bitmap;
}

HICON load_icon_resource(LPCSTR name) {
    auto found = module_resource(RT_GROUP_ICON, name);
    if (!found) return 0;
    WORD id = found->first;
    auto known = std::find_if(s_icons.begin(), s_icons.end(), [&](const auto& e) { return e.first == id; });
    if (known != s_icons.end()) {
        if (icon_object(known->second)) return known->second;
        s_icons.erase(known);   // released by someone after all
    }
    HICON icon = decode_icon(found->second);
    if (icon == 0) return 0;
    // Shared by everyone who loads it, so nobody may release it.
    if (GdiObject* object = gdi_object(icon)) object->stock = true;
    s_icons.emplace_back(id, icon);
    return icon;
}

const GdiObject* icon_object(HICON icon) {
    const GdiObject* object = gdi_object(icon);
    return (object && object->kind == GdiKind::Icon) ? object : nullptr;
}

}   // namespace win16

// ---------------------------------------------------------------------------
// The platform's entry points

void Win16SetModuleResources(const MODULERESOURCES* resources) {
    win16::set_module_resources(resources);
}

HINSTANCE GetModuleInstance() {
    return win16::kModuleInstance;
}

// Any instance other than 0 means the program's own module; the layer has
// no bitmaps of its own for instance 0.
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR name) {
    if (hInstance == 0) return 0;
    return win16::load_bitmap_resource(name);
}

HICON LoadIcon(HINSTANCE hInstance, LPCSTR name) {
    if (hInstance == 0)
        return IS_INTRESOURCE(name) ? win16::system_icon(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name)))
                                    : 0;
    return win16::load_icon_resource(name);
}
