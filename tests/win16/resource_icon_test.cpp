// LoadIcon: the system's icons for instance 0, the program's icon resource
// decoded into colour and mask, and malformed icon files loading as nothing.
#include <functional>

#include "resource_fixture.h"

namespace resource_test {
namespace {

// Builds .ico files in memory, hands them to the layer as group icon resources and checks what
// LoadIcon makes of them. make_ico writes the bytes with the fixture's make_dib and pack_row, and
// small_ico is the sample most tests load and the malformed cases damage. Results are read through
// win16::icon_object, as a surface and a mask. The fixture forgets the resources after each test,
// so ids can start at 1 again.
struct IconImage {
    DibSpec colour;
    std::vector<std::vector<std::uint32_t>> mask;   // top row first, 1 where transparent
};

// An .ico file image: the directory, then each image's header, palette,
// colour bits and mask.
Bytes make_ico(const std::vector<IconImage>& images) {
    Bytes ico;
    put_word(ico, 0, 0);
    put_word(ico, 2, 1);
    put_word(ico, 4, static_cast<std::uint16_t>(images.size()));
    // The images start behind the 6-byte header and one 16-byte entry each. Growing the file to
    // there first makes ico.size() the offset of the next image throughout the loop.
    std::size_t offset = 6 + 16 * images.size();
    ico.resize(offset);
    for (std::size_t n = 0; n < images.size(); ++n) {
        const DibSpec& colour = images[n].colour;
        // The height field counts the colour rows and the mask rows together, so the 3 x 2 sample
        // says 4, while make_dib still writes only the 2 colour rows.
        Bytes image = make_dib(colour, 2 * colour.height);
        std::size_t stride = stride_of(colour.width, 1);
        // Mask rows go bottom row first, the order make_dib uses for the colour rows. The mask
        // must have a row for each colour row.
        for (int i = colour.height - 1; i >= 0; --i) {
            Bytes row = pack_row(images[n].mask[static_cast<std::size_t>(i)], 1, stride);
            image.insert(image.end(), row.begin(), row.end());
        }
        std::size_t e = 6 + 16 * n;
        ico[e] = static_cast<std::uint8_t>(colour.width);
        ico[e + 1] = static_cast<std::uint8_t>(colour.height);
        ico[e + 2] = 16;
        put_word(ico, e + 4, 1);
        put_word(ico, e + 6, static_cast<std::uint16_t>(colour.bit_count));
        put_dword(ico, e + 8, static_cast<std::uint32_t>(image.size()));
        // Taken before the image is appended, so this is where it will begin: 22 for a single
        // image, 38 for the first of two.
        put_dword(ico, e + 12, static_cast<std::uint32_t>(ico.size()));
        ico.insert(ico.end(), image.begin(), image.end());
    }
    return ico;
}

// 3 x 2: a red and a green pixel on top, transparent elsewhere.
Bytes small_ico() {
    // The file is 90 bytes: 22 of directory, 40 of header, 12 of palette, then two colour rows and
    // two mask rows, each padded to 4 bytes.
    return make_ico({{{3, 2, 4, {0x000000, 0xFF0000, 0x00FF00}, {{1, 2, 0}, {0, 0, 0}}}, {{0, 0, 1}, {1, 1, 1}}}});
}
// 6 + 16 * 1, so it holds only for a file with one image.
constexpr std::size_t kImageAt = 22;

class LoadIconTest : public ResourceTest {};

TEST_F(LoadIconTest, DecodesColourAndMask) {
    add(RT_GROUP_ICON, 1, small_ico());
    HICON icon = LoadIcon(GetModuleInstance(), MAKEINTRESOURCE(1));
    const win16::GdiObject* object = win16::icon_object(icon);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->bitmap.width, 3);
    ASSERT_EQ(object->bitmap.height, 2);
    EXPECT_EQ(hex(surface_pixel(object->bitmap, 0, 0)), hex(0xFF0000));
    EXPECT_EQ(hex(surface_pixel(object->bitmap, 1, 0)), hex(0x00FF00));
    // One byte a pixel without row padding: pixel (2, 0) is element 2 and the second row starts at
    // element 3.
    EXPECT_EQ(object->mask, (std::vector<std::uint8_t>{0, 0, 1, 1, 1, 1})) << "1 where transparent, top row first";
}

TEST_F(LoadIconTest, ThePictureOf32By32IsChosenFromSeveral) {
    const auto uniform = [](int side, std::uint32_t index) {
        std::vector<std::vector<std::uint32_t>> rows(
            static_cast<std::size_t>(side), std::vector<std::uint32_t>(static_cast<std::size_t>(side), index));
        return rows;
    };
    const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00};
    // The 16 x 16 red picture comes first, so a loader that simply took the first entry would fail
    // on both the width and the colour.
    add(RT_GROUP_ICON, 1,
        make_ico({{{16, 16, 4, palette, uniform(16, 1)}, uniform(16, 0)},
                  {{32, 32, 4, palette, uniform(32, 2)}, uniform(32, 0)}}));
    const win16::GdiObject* object = win16::icon_object(LoadIcon(GetModuleInstance(), MAKEINTRESOURCE(1)));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->bitmap.width, 32);
    EXPECT_EQ(hex(surface_pixel(object->bitmap, 5, 5)), hex(0x00FF00));
}

TEST_F(LoadIconTest, TheSameResourceGivesTheSameIcon) {
    add(RT_GROUP_ICON, 1, small_ico());
    HICON first = LoadIcon(GetModuleInstance(), MAKEINTRESOURCE(1));
    // Two failed loads would both give 0 and compare equal, hence this check first.
    EXPECT_NE(first, 0);
    EXPECT_EQ(LoadIcon(GetModuleInstance(), MAKEINTRESOURCE(1)), first);
}

TEST_F(LoadIconTest, InstanceZeroGivesTheSystemIcons) {
    // Gives the program an icon 1 of its own, which the loads with instance 0 must pass over.
    add(RT_GROUP_ICON, 1, small_ico());
    for (WORD id : {IDI_HAND, IDI_EXCLAMATION})
        EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(id)), win16::system_icon(id)) << "IDI " << id;
    EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(1)), win16::system_icon(1)) << "not the program's icon 1";
    EXPECT_EQ(LoadIcon(0, "IDI_HAND"), 0);
}

TEST_F(LoadIconTest, MissingIconsAndOtherObjectsAreNotIcons) {
    EXPECT_EQ(LoadIcon(GetModuleInstance(), MAKEINTRESOURCE(1)), 0) << "no resources";
    add(RT_GROUP_ICON, 1, small_ico());
    EXPECT_EQ(LoadIcon(GetModuleInstance(), MAKEINTRESOURCE(2)), 0);
    EXPECT_EQ(LoadIcon(GetModuleInstance(), "kelvora"), 0) << "no name table";
    EXPECT_EQ(win16::icon_object(0), nullptr);
    // A stock brush is a valid object of another kind, so a non-zero handle alone must not pass
    // for an icon.
    EXPECT_EQ(win16::icon_object(GetStockObject(BLACK_BRUSH)), nullptr);
}

TEST_F(LoadIconTest, MalformedIconFilesLoadAsNothing) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    const std::size_t full = small_ico().size();
    // Offsets 14 and 18 are the size and offset fields of the only entry, at 6 + 8 and 6 + 12. In
    // the image's header, 8 is the height, where 0xFFFFFFFC reads as -4, and 16 is the
    // compression.
    const Case cases[] = {
        {"directory cut short", [](Bytes& b) { b.resize(5); }},
        {"not an icon directory", [](Bytes& b) { put_word(b, 2, 2); }},
        {"no images", [](Bytes& b) { put_word(b, 4, 0); }},
        {"more entries than the file holds", [](Bytes& b) { put_word(b, 4, 40); }},
        {"image past the end", [](Bytes& b) { put_dword(b, 18, 0x7FFFFFF0); }},
        {"image longer than the file", [full](Bytes& b) { put_dword(b, 14, static_cast<std::uint32_t>(full)); }},
        {"odd height in the image", [](Bytes& b) { put_dword(b, kImageAt + 8, 3); }},
        {"top-down image", [](Bytes& b) { put_dword(b, kImageAt + 8, 0xFFFFFFFC); }},
        {"compressed image", [](Bytes& b) { put_dword(b, kImageAt + 16, 2); }},
        {"mask cut short",
         [full](Bytes& b) {
             b.resize(full - 1);
             // The entry's size shrinks too, from 68 to 67, so the entry still fits the file and
             // only the mask is a byte short.
             put_dword(b, 14, static_cast<std::uint32_t>(full - 1 - kImageAt));
         }},
    };
    // add keeps the earlier entries, so each damaged file needs an id of its own to be the one
    // loaded.
    WORD id = 1;
    for (const Case& c : cases) {
        Bytes b = small_ico();
        c.damage(b);
        add(RT_GROUP_ICON, id, b);
        EXPECT_EQ(LoadIcon(GetModuleInstance(), MAKEINTRESOURCE(id)), 0) << c.what;
        ++id;
    }
}

}   // namespace
}   // namespace resource_test
