// LoadBitmap: finding a picture by name or id, decoding device-independent
// bitmaps of each colour depth, and refusing malformed ones without reading
// past their end.
#include <functional>

#include "resource_fixture.h"

namespace resource_test {
namespace {

// A one-row bitmap whose width tells which resource was found.
Bytes marker_bitmap(int width) {
    // The single row holds index 0 throughout and the palette has one colour, so nothing but the
    // width differs between markers.
    return make_dib({width, 1, 8, {0xFF0000}, {std::vector<std::uint32_t>(static_cast<std::size_t>(width), 0)}});
}

class LoadBitmapTest : public ResourceTest {};

TEST_F(LoadBitmapTest, FindsByNameWithoutRegardToCaseOrById) {
    // KEY points to id 3 but as an icon group, and a bitmap with id 3 exists as well. A lookup
    // that ignored the type would return that bitmap, 3 pixels wide, where none is expected.
    add(RT_NAMETABLE, 1,
        make_name_table({{"CHG", RT_BITMAP, 1}, {"CHG1", RT_BITMAP, 2}, {"KEY", RT_GROUP_ICON, 3}}));
    for (WORD id : {1, 2, 3})
        add(RT_BITMAP, id, marker_bitmap(id));

    struct Case {
        const char* what;
        LPCSTR name;
        int width;   // of the bitmap found, 0: none
    };
    const Case cases[] = {
        {"lower case", "chg", 1},
        {"upper case", "CHG", 1},
        {"mixed case", "cHg1", 2},
        {"a prefix of a name", "ch", 0},
        {"a name with more after it", "chg12", 0},
        {"a name of another resource type", "key", 0},
        {"the empty name", "", 0},
        {"an id", MAKEINTRESOURCE(3), 3},
        {"an id with no bitmap", MAKEINTRESOURCE(9), 0},
    };
    for (const Case& c : cases) {
        HBITMAP bitmap = LoadBitmap(GetModuleInstance(), c.name);
        const win16::Surface* s = bitmap_surface(bitmap);
        // Width 0 stands for a lookup that must fail with handle 0. Otherwise the surface pointer
        // is asserted first, because the next line reads through it.
        if (c.width == 0) {
            EXPECT_EQ(bitmap, 0) << c.what;
        } else {
            ASSERT_NE(s, nullptr) << c.what;
            EXPECT_EQ(s->width, c.width) << c.what;
        }
        if (bitmap) DeleteObject(bitmap);
    }
}

TEST_F(LoadBitmapTest, NothingLoadsWithoutResources) {
    EXPECT_EQ(LoadBitmap(GetModuleInstance(), "chg"), 0);
    EXPECT_EQ(LoadBitmap(GetModuleInstance(), MAKEINTRESOURCE(1)), 0);

    // Bitmaps but no name table: ids work, names do not.
    add(RT_BITMAP, 1, marker_bitmap(1));
    // The bitmap with id 1 is there, but only the name table can lead from a name to an id.
    EXPECT_EQ(LoadBitmap(GetModuleInstance(), "chg"), 0);
    HBITMAP by_id = LoadBitmap(GetModuleInstance(), MAKEINTRESOURCE(1));
    EXPECT_NE(bitmap_surface(by_id), nullptr);
    DeleteObject(by_id);

    // Instance 0 asks for the system's bitmaps, of which there are none.
    EXPECT_EQ(LoadBitmap(0, MAKEINTRESOURCE(1)), 0);
}

// Loading the same id twice must give two handles with separate lifetimes, since each caller
// deletes the bitmap it got.
TEST_F(LoadBitmapTest, EachLoadIsANewBitmapOfItsOwn) {
    add(RT_BITMAP, 1, marker_bitmap(2));
    HBITMAP first = LoadBitmap(GetModuleInstance(), MAKEINTRESOURCE(1));
    HBITMAP second = LoadBitmap(GetModuleInstance(), MAKEINTRESOURCE(1));
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    DeleteObject(first);
    EXPECT_NE(bitmap_surface(second), nullptr) << "releasing one copy must leave the other";
    DeleteObject(second);
}

// A broken name table finds what comes before the break and nothing after,
// and is never read past its end.
TEST_F(LoadBitmapTest, BrokenNameTablesFindNothingPastTheBreak) {
    auto without_end = [](Bytes table) {
        // The closing record is two bytes long, so the table now ends right after the last name's
        // zero.
        table.resize(table.size() - 2);   // the closing zero record
        return table;
    };
    // With the closing record gone, bytes added at the end are read as the start of the next
    // record.
    const Bytes good_record = without_end(make_name_table({{"ONE", RT_BITMAP, 1}}));
    auto with = [&](std::initializer_list<std::uint8_t> tail) {
        Bytes b = good_record;
        b.insert(b.end(), tail);
        return b;
    };
    struct Case {
        const char* what;
        Bytes table;
        bool finds_one;
        bool finds_two;
    };
    // The tails are damaged forms of a record for TWO: a length word, two words for type and id,
    // and the name with its zero, which makes 2 + 2 + 2 + 4 = 10 bytes when sound. A length of 3
    // does not even cover the three words, 40 runs past the table, and 9 leaves no room for the
    // closing zero. In the first case only the closing record is missing, so both names are still
    // found.
    const Case cases[] = {
        {"no closing zero record", without_end(make_name_table({{"ONE", RT_BITMAP, 1}, {"TWO", RT_BITMAP, 2}})),
         true, true},
        {"a record shorter than its header", with({3, 0, 2, 0, 2, 0, 'T', 'W', 'O', 0}), true, false},
        {"a record longer than the table", with({40, 0, 2, 0, 2, 0, 'T', 'W', 'O', 0}), true, false},
        {"a name without its zero at the end", with({9, 0, 2, 0, 2, 0, 'T', 'W', 'O'}), true, false},
        {"a length cut in half", with({9}), true, false},
        {"a single byte", Bytes{10}, false, false},
    };
    for (const Case& c : cases) {
        // Without this the previous round's name table and bitmaps would still be there under the
        // same ids.
        clear();
        add(RT_NAMETABLE, 1, c.table);
        // Both bitmaps are present in each round, so a name that is not found can only be the name
        // table's doing.
        add(RT_BITMAP, 1, marker_bitmap(1));
        add(RT_BITMAP, 2, marker_bitmap(2));
        HBITMAP one = LoadBitmap(GetModuleInstance(), "one");
        HBITMAP two = LoadBitmap(GetModuleInstance(), "two");
        EXPECT_EQ(one != 0, c.finds_one) << c.what;
        EXPECT_EQ(two != 0, c.finds_two) << c.what;
        if (one) DeleteObject(one);
        if (two) DeleteObject(two);
    }
}

// ---------------------------------------------------------------------------
// Decoding

struct DecodeCase {
    const char* what;
    // Pixel rows are given in picture order whichever way they are stored, so the bottom-up and
    // top-down 8-bit cases share the same rows and the same expected colours.
    DibSpec dib;
    std::vector<std::vector<std::uint32_t>> expected;   // 0xRRGGBB, top row first
};

// The position is the palette index: the 4-bit row {0, 9, 14} comes out as 0x000000, 0xFF0000,
// 0x00FFFF.
const std::vector<std::uint32_t> kSixteen = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Odd widths make rows that need padding and split bytes between pixels.
const DecodeCase kDecodeCases[] = {
    {"1 bit, a row crossing a byte",
     {9, 2, 1, {0x102030, 0xA0B0C0}, {{1, 0, 0, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 0, 0, 0, 0, 0, 0}}},
     {{0xA0B0C0, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0xA0B0C0, 0xA0B0C0},
      {0x102030, 0xA0B0C0, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030}}},
    {"4 bits, high nibble first",
     {3, 2, 4, kSixteen, {{1, 2, 15}, {0, 9, 14}}},
     {{0x800000, 0x008000, 0xFFFFFF}, {0x000000, 0xFF0000, 0x00FFFF}}},
    {"8 bits",
     {5, 2, 8, {0x111111, 0x222222, 0x333333, 0x444444}, {{0, 1, 2, 3, 0}, {3, 3, 2, 1, 0}}},
     {{0x111111, 0x222222, 0x333333, 0x444444, 0x111111}, {0x444444, 0x444444, 0x333333, 0x222222, 0x111111}}},
    {"8 bits stored top-down",
     {5, 2, 8, {0x111111, 0x222222, 0x333333, 0x444444}, {{0, 1, 2, 3, 0}, {3, 3, 2, 1, 0}}, true},
     {{0x111111, 0x222222, 0x333333, 0x444444, 0x111111}, {0x444444, 0x444444, 0x333333, 0x222222, 0x111111}}},
    {"8 bits, an index past a short palette is black",
     {2, 1, 8, {0x123456, 0x654321}, {{1, 200}}},
     {{0x654321, 0x000000}}},
    {"24 bits, blue green red in each pixel",
     {2, 2, 24, {}, {{0xFF0000, 0x00FF00}, {0x0000FF, 0x123456}}},
     {{0xFF0000, 0x00FF00}, {0x0000FF, 0x123456}}},
    {"24 bits stored top-down",
     {2, 2, 24, {}, {{0xFF0000, 0x00FF00}, {0x0000FF, 0x123456}}, true},
     {{0xFF0000, 0x00FF00}, {0x0000FF, 0x123456}}},
};

class DecodeTest : public ResourceTest {};

// Rows in these bitmaps are padded to a multiple of 4 bytes. Nine pixels of 1 bit need 2 bytes and
// take 4, five of 8 bits take 8, and two of 24 bits need 6 and take 8. A decoder that steps by the
// unpadded size gets the first stored row right and the second wrong, which is why most cases have
// two rows.
TEST_F(DecodeTest, EachColourDepthGivesItsPixels) {
    for (const DecodeCase& c : kDecodeCases) {
        clear();
        add(RT_BITMAP, 1, make_dib(c.dib));
        HBITMAP bitmap = LoadBitmap(GetModuleInstance(), MAKEINTRESOURCE(1));
        const win16::Surface* s = bitmap_surface(bitmap);
        // These checks stop the test at once, because the loop below reads as many pixels as the
        // case describes and must not run past a smaller surface.
        ASSERT_NE(s, nullptr) << c.what;
        ASSERT_EQ(s->width, c.dib.width) << c.what;
        ASSERT_EQ(s->height, c.dib.height) << c.what;
        for (int y = 0; y < c.dib.height; ++y)
            for (int x = 0; x < c.dib.width; ++x) {
                std::uint32_t want = c.expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                EXPECT_EQ(hex(surface_pixel(*s, x, y)), hex(want)) << c.what << " at (" << x << "," << y << ")";
            }
        DeleteObject(bitmap);
    }
}

TEST_F(DecodeTest, AFullPaletteIsReadWhenTheHeaderCountsNone) {
    // biClrUsed 0 means the full 16 colours of 4 bits.
    Bytes dib = make_dib({2, 1, 4, kSixteen, {{15, 7}}});
    // Taken literally, 0 would mean no palette, and the pixels would be looked for at byte 40,
    // inside the palette, instead of at 40 + 16 * 4 = 104. Index 15 also needs the very last
    // entry.
    put_dword(dib, 32, 0);
    add(RT_BITMAP, 1, dib);
    HBITMAP bitmap = LoadBitmap(GetModuleInstance(), MAKEINTRESOURCE(1));
    const win16::Surface* s = bitmap_surface(bitmap);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(hex(surface_pixel(*s, 0, 0)), hex(0xFFFFFF));
    EXPECT_EQ(hex(surface_pixel(*s, 1, 0)), hex(0xC0C0C0));
    DeleteObject(bitmap);
}

// ---------------------------------------------------------------------------
// Malformed bitmaps load as nothing

// 3 x 2 pixels at 8 bits, a palette of 4: header 40, palette 16, bits 2 x 4.
Bytes sound_dib() {
    return make_dib({3, 2, 8, {1, 2, 3, 4}, {{0, 1, 2}, {3, 2, 1}}});
}
// The last 8 bytes are two rows of 3 pixels, each padded to 4. The cases that cut the data short
// count from this size.
constexpr std::size_t kSoundSize = 40 + 16 + 8;

struct MalformedCase {
    const char* what;
    // Edits a fresh copy of the sound bitmap in place, so damage does not add up from case to
    // case.
    std::function<void(Bytes&)> damage;
};

// The offsets are fields of the bitmap header: 0 its size, 4 width, 8 height, 12 planes, 14 bits
// per pixel, 16 compression and 32 the number of palette colours. 0xFFFFFFFD is -3 as a signed
// width, and 0x80000000 is a height whose sign cannot be turned round in 32 bits. A palette of 200
// colours needs 800 bytes where the whole bitmap has 64. Three rows need 12 bytes and a width of 5
// needs 2 * 8 = 16, but only 8 bytes of pixels are there.
const MalformedCase kMalformedCases[] = {
    {"empty", [](Bytes& b) { b.clear(); }},
    {"header cut short", [](Bytes& b) { b.resize(39); }},
    {"header size below 40", [](Bytes& b) { put_dword(b, 0, 12); }},
    {"header size past the end", [](Bytes& b) { put_dword(b, 0, 0x10000); }},
    {"width 0", [](Bytes& b) { put_dword(b, 4, 0); }},
    {"negative width", [](Bytes& b) { put_dword(b, 4, 0xFFFFFFFD); }},
    {"huge width", [](Bytes& b) { put_dword(b, 4, 0x7FFFFFFF); }},
    {"height 0", [](Bytes& b) { put_dword(b, 8, 0); }},
    {"huge height", [](Bytes& b) { put_dword(b, 8, 0x7FFFFFFF); }},
    {"most negative height", [](Bytes& b) { put_dword(b, 8, 0x80000000); }},
    {"two planes", [](Bytes& b) { put_word(b, 12, 2); }},
    {"0 bits per pixel", [](Bytes& b) { put_word(b, 14, 0); }},
    {"3 bits per pixel", [](Bytes& b) { put_word(b, 14, 3); }},
    {"16 bits per pixel", [](Bytes& b) { put_word(b, 14, 16); }},
    {"32 bits per pixel", [](Bytes& b) { put_word(b, 14, 32); }},
    {"run-length compressed", [](Bytes& b) { put_dword(b, 16, 1); }},
    {"bit fields", [](Bytes& b) { put_dword(b, 16, 3); }},
    {"more colours than 1 bit can index", [](Bytes& b) { put_word(b, 14, 1); }},   // the bits would fit
    {"palette past the end", [](Bytes& b) { put_dword(b, 32, 200); }},
    {"palette count overflowing 32 bits",
     [](Bytes& b) {
         // At 24 bits the pixels are not palette indices, so the depth itself sets no limit on the
         // colour count. The count alone then has to be caught: 0x40000001 entries of 4 bytes are
         // 0x100000004 bytes, which shrinks to 4 in 32 bits and would pass for a palette of one
         // colour.
         put_word(b, 14, 24);
         put_dword(b, 32, 0x40000001);
     }},
    {"bits cut short by a byte", [](Bytes& b) { b.resize(kSoundSize - 1); }},
    {"bits missing", [](Bytes& b) { b.resize(40 + 16); }},
    {"more rows than the bits hold", [](Bytes& b) { put_dword(b, 8, 3); }},
    {"wider than the bits hold", [](Bytes& b) { put_dword(b, 4, 5); }},
};

class MalformedBitmapTest : public ResourceTest {};

TEST_F(MalformedBitmapTest, LoadsAsNothing) {
    // The truncating cases rely on this constant, so it is checked against what sound_dib really
    // builds.
    ASSERT_EQ(sound_dib().size(), kSoundSize);
    add(RT_BITMAP, 1, sound_dib());
    // Loading the undamaged bitmap first shows that the refusals below come from the damage and
    // not from the bitmap they all start from.
    HBITMAP sound = LoadBitmap(GetModuleInstance(), MAKEINTRESOURCE(1));
    ASSERT_NE(sound, 0) << "the undamaged bitmap must load";
    DeleteObject(sound);

    // Id 1 is the sound bitmap. Resources pile up during the loop, so each damaged bitmap gets an
    // id of its own and a load cannot find an earlier one.
    WORD id = 2;
    for (const MalformedCase& c : kMalformedCases) {
        Bytes b = sound_dib();
        c.damage(b);
        add(RT_BITMAP, id, b);
        EXPECT_EQ(LoadBitmap(GetModuleInstance(), MAKEINTRESOURCE(id)), 0) << c.what;
        ++id;
    }
}

TEST_F(MalformedBitmapTest, AnEntryWithoutDataIsMissing) {
    const Bytes dib = sound_dib();
    // The first entry claims 40 bytes but has no data, and the second has data but a length of 0.
    // Either one alone must make the entry count as missing.
    const RESOURCEENTRY entries[] = {{RT_BITMAP, 1, nullptr, 40}, {RT_BITMAP, 2, dib.data(), 0}};
    const MODULERESOURCES module{entries, 2};
    Win16SetModuleResources(&module);
    EXPECT_EQ(LoadBitmap(GetModuleInstance(), MAKEINTRESOURCE(1)), 0);
    EXPECT_EQ(LoadBitmap(GetModuleInstance(), MAKEINTRESOURCE(2)), 0);

    // The count says 5 but there is no array behind it, so the lookup must check the pointer
    // before walking the entries.
    const MODULERESOURCES no_entries{nullptr, 5};
    Win16SetModuleResources(&no_entries);
    EXPECT_EQ(LoadBitmap(GetModuleInstance(), MAKEINTRESOURCE(1)), 0);
}

}   // namespace
}   // namespace resource_test
