// The program's own resources as the build embeds them: the eight button
// pictures found by their lower-case names, their looks at telling pixels,
// and the icon.
#include <array>
#include <span>

#include "resource_fixture.h"
#include "resources.h"

namespace resource_test {
namespace {

// Loads the program's embedded bitmaps and icon through the layer and compares them with tables of
// expected pixels. kPictures drives the bitmap tests: each row gives a name, an id, a depth and a
// look, and spots_for turns the look into the pixels to sample. SetUp registers the resources for
// every test, but the bitmaps are loaded only by tests that call SetUpPictures, which must come
// before surface(). TearDown deletes them again.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kFace = 0xC0C0C0;
constexpr std::uint32_t kDarkGrey = 0x808080;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kCyan = 0x00FFFF;
constexpr std::uint32_t kDarkBlue = 0x000080;

// Coordinates therefore end at 62 and 38, the bottom right corner in the spot tables.
constexpr int kWidth = 63;
constexpr int kHeight = 39;

enum class Look { Normal, Pressed, Focused };

struct Picture {
    const char* name;
    WORD id;
    int bit_count;
    Look look;
    std::uint32_t symbol;   // a colour only the symbol has
};

// The order matters: tests below use positions 0 and 6 and the pairs 0/1, 3/4 and 6/7. "hlp" has
// no focused picture.
constexpr std::array<Picture, 8> kPictures = {{
    {"chg", 1, 4, Look::Normal, kYellow},
    {"chg1", 2, 4, Look::Pressed, kYellow},
    {"chg2", 3, 4, Look::Focused, kYellow},
    {"don", 4, 8, Look::Normal, kRed},
    {"don1", 5, 8, Look::Pressed, kRed},
    {"don2", 6, 8, Look::Focused, kRed},
    {"hlp", 7, 4, Look::Normal, kCyan},
    {"hlp1", 8, 4, Look::Pressed, kCyan},
}};

struct Spot {
    int x;
    int y;
    std::uint32_t colour;
    const char* what;
};

// Highlight and shadow are each sampled at two depths, 1 and 2 from the top left, 61 and 60 (37
// and 36) from the bottom right.
constexpr Spot kNormalSpots[] = {
    {0, 0, kBlack, "outline, top left"},
    {62, 38, kBlack, "outline, bottom right"},
    {31, 0, kBlack, "outline, top"},
    {0, 19, kBlack, "outline, left"},
    {1, 1, kWhite, "highlight, outer"},
    {2, 2, kWhite, "highlight, inner"},
    {30, 2, kWhite, "highlight along the top"},
    {2, 20, kWhite, "highlight along the left"},
    {61, 37, kDarkGrey, "shadow, outer"},
    {60, 36, kDarkGrey, "shadow, inner"},
    {61, 20, kDarkGrey, "shadow along the right"},
    {30, 37, kDarkGrey, "shadow along the bottom"},
    {40, 5, kFace, "face"},
};

// Several spots, such as (2,2) and (61,37), are also in the normal table with other colours, so a
// normal picture in a pressed one's place fails.
constexpr Spot kPressedSpots[] = {
    {0, 0, kBlack, "outline, top left"},
    {62, 38, kBlack, "outline, bottom right"},
    {1, 1, kDarkGrey, "inner line, corner"},
    {30, 1, kDarkGrey, "inner line along the top"},
    {1, 20, kDarkGrey, "inner line along the left"},
    {2, 2, kFace, "no highlight"},
    {30, 2, kFace, "no highlight along the top"},
    {61, 37, kFace, "no shadow"},
    {60, 20, kFace, "no shadow along the right"},
};

// The red outline also takes the shadow's outer column 61 and row 37, leaving one grey line at 60
// and 36.
constexpr Spot kFocusedSpots[] = {
    {0, 0, kRed, "outline, top left"},
    {62, 38, kRed, "outline, bottom right"},
    {31, 0, kRed, "outline, top"},
    {61, 20, kRed, "shadow's outer column"},
    {30, 37, kRed, "shadow's outer row"},
    {60, 20, kDarkGrey, "shadow's inner column"},
    {30, 36, kDarkGrey, "shadow's inner row"},
    {1, 1, kWhite, "highlight"},
    {2, 2, kWhite, "highlight, inner"},
};

// The spans point into the static tables, so they outlive the call.
std::span<const Spot> spots_for(Look look) {
    switch (look) {
        case Look::Normal:
            return kNormalSpots;
        case Look::Pressed:
            return kPressedSpots;
        case Look::Focused:
            return kFocusedSpots;
    }
    return {};
}

// Both x0 and x1 are included and the full height is searched. x1 must stay below the width, since
// surface_pixel checks no bounds and would read on into the next row.
bool region_has(const win16::Surface& s, int x0, int x1, std::uint32_t colour) {
    for (int y = 0; y < s.height; ++y)
        for (int x = x0; x <= x1; ++x)
            if (surface_pixel(s, x, y) == colour) return true;
    return false;
}

class ProgramResourcesTest : public ResourceTest {
protected:
    void SetUp() override { Win16SetModuleResources(&ProgramResources()); }

    // Every picture, loaded by its lower-case name, released at the end.
    void SetUpPictures() {
        for (std::size_t i = 0; i < kPictures.size(); ++i) {
            // Stored before the check, so TearDown also releases what was loaded when a later
            // picture fails.
            m_bitmaps[i] = LoadBitmap(GetModuleInstance(), kPictures[i].name);
            // A failed ASSERT leaves only this helper, which is why callers wrap it in
            // ASSERT_NO_FATAL_FAILURE to stop the test as well.
            ASSERT_NE(bitmap_surface(m_bitmaps[i]), nullptr) << kPictures[i].name;
        }
    }
    void TearDown() override {
        for (HBITMAP b : m_bitmaps)
            if (b) DeleteObject(b);
        // The override hides the fixture's TearDown, which must still run to withdraw the module's
        // resources.
        ResourceTest::TearDown();
    }
    // Dereferences without a check, so it needs a SetUpPictures that succeeded.
    const win16::Surface& surface(std::size_t i) { return *bitmap_surface(m_bitmaps[i]); }

    std::array<HBITMAP, 8> m_bitmaps{};
};

TEST_F(ProgramResourcesTest, EveryPictureIsFoundByNameAndIsTheBitmapOfItsId) {
    ASSERT_NO_FATAL_FAILURE(SetUpPictures());
    for (std::size_t i = 0; i < kPictures.size(); ++i) {
        const Picture& p = kPictures[i];
        const win16::Surface& s = surface(i);
        EXPECT_EQ(s.width, kWidth) << p.name;
        EXPECT_EQ(s.height, kHeight) << p.name;

        HBITMAP by_id = LoadBitmap(GetModuleInstance(), MAKEINTRESOURCE(p.id));
        const win16::Surface* direct = bitmap_surface(by_id);
        ASSERT_NE(direct, nullptr) << p.name << " id " << p.id;
        // Compares the pixels, not the handles, as the two loads are separate calls.
        EXPECT_TRUE(direct->pixels == s.pixels) << p.name << " is not bitmap " << p.id;
        // This handle is not in m_bitmaps, so TearDown would not release it.
        DeleteObject(by_id);
    }
}

TEST_F(ProgramResourcesTest, PicturesAreStoredAtTheirColourDepths) {
    const MODULERESOURCES& module = ProgramResources();
    for (const Picture& p : kPictures) {
        const RESOURCEENTRY* found = nullptr;
        for (WORD i = 0; i < module.count; ++i)
            if (module.entries[i].type == RT_BITMAP && module.entries[i].id == p.id) found = &module.entries[i];
        ASSERT_NE(found, nullptr) << p.name;
        // The header must be there whole before bytes 14 and 16 are read.
        ASSERT_GE(found->size, 40u) << p.name;
        EXPECT_EQ(found->data[0], 40) << p.name << ": a BITMAPINFOHEADER, no file header";
        // The low byte of the little-endian bit count, enough for 4 or 8.
        EXPECT_EQ(found->data[14], p.bit_count) << p.name;
        EXPECT_EQ(found->data[16], 0) << p.name << ": uncompressed";
    }
}

TEST_F(ProgramResourcesTest, PicturesHaveTheLookOfTheirState) {
    ASSERT_NO_FATAL_FAILURE(SetUpPictures());
    for (std::size_t i = 0; i < kPictures.size(); ++i) {
        const Picture& p = kPictures[i];
        for (const Spot& spot : spots_for(p.look))
            EXPECT_EQ(hex(surface_pixel(surface(i), spot.x, spot.y)), hex(spot.colour))
                << p.name << ", " << spot.what << " at (" << spot.x << "," << spot.y << ")";
        // Columns 3 to 22 and 30 to 58 lie inside the border, so the black outline at 0 and 62
        // cannot pass for the caption.
        EXPECT_TRUE(region_has(surface(i), 3, 22, p.symbol)) << p.name << ": the symbol at the left";
        EXPECT_TRUE(region_has(surface(i), 30, 58, kBlack)) << p.name << ": the caption at the right";
    }
    EXPECT_TRUE(region_has(surface(0), 3, 22, kBlack)) << "the key's outline";
    EXPECT_TRUE(region_has(surface(6), 3, 22, kDarkBlue)) << "the question mark's edge";
}

// Pressed, the symbol and caption sit 2 pixels further right and down.
TEST_F(ProgramResourcesTest, PressedPicturesShiftTheirContentByTwoPixels) {
    ASSERT_NO_FATAL_FAILURE(SetUpPictures());
    const std::pair<std::size_t, std::size_t> pairs[] = {{0, 1}, {3, 4}, {6, 7}};
    for (auto [normal, pressed] : pairs) {
        int differences = 0;
        // Starting at 3 skips the outline and highlight. The last pixel compared, (57,33), lands
        // on (59,35) in the pressed picture, and both stay clear of the normal one's shadow, which
        // begins at 60 and 36.
        for (int y = 3; y <= kHeight - 6; ++y)
            for (int x = 3; x <= kWidth - 6; ++x)
                if (surface_pixel(surface(normal), x, y) != surface_pixel(surface(pressed), x + 2, y + 2))
                    ++differences;
        EXPECT_EQ(differences, 0) << kPictures[pressed].name << " against " << kPictures[normal].name;
    }
}

TEST_F(ProgramResourcesTest, TheIconIs32By32WithAMask) {
    HICON icon = LoadIcon(GetModuleInstance(), MAKEINTRESOURCE(1));
    const win16::GdiObject* object = win16::icon_object(icon);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->bitmap.width, 32);
    ASSERT_EQ(object->bitmap.height, 32);
    // Mask and pixels share one index below, so the mask must have exactly one element for each of
    // the 1024 pixels.
    ASSERT_EQ(object->mask.size(), 32u * 32u);
    EXPECT_EQ(object->mask[0], 1) << "the corner is transparent";
    std::size_t opaque = 0;
    bool yellow = false;
    for (std::size_t i = 0; i < object->mask.size(); ++i)
        if (object->mask[i] == 0) {
            ++opaque;
            // Yellow counts only where the mask is 0, since a transparent pixel's colour is not
            // part of the picture.
            yellow = yellow || object->bitmap.pixels[i] == kYellow;
        }
    EXPECT_GT(opaque, 100u) << "the key covers a good part of the icon";
    EXPECT_TRUE(yellow) << "a yellow key";
}

}   // namespace
}   // namespace resource_test
