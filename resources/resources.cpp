// The program's resource entries: the name table, the eight button pictures
// (bitmap ids 1 to 8, in the order of the name table) and icon 1, as the
// build embedded them from the files beside this one.
#include "resources.h"

#include <array>

#include "resource_bytes.h"

namespace {

template <std::size_t N>
constexpr RESOURCEENTRY entry(WORD type, WORD id, const unsigned char (&bytes)[N]) {
    return RESOURCEENTRY{type, id, bytes, static_cast<DWORD>(N)};
}

using namespace resource_bytes;

constexpr std::array kEntries{
    entry(RT_NAMETABLE, 1, kNamesTbl),    entry(RT_BITMAP, 1, kChgBmp), entry(RT_BITMAP, 2, kChg1Bmp),
    entry(RT_BITMAP, 3, kChg2Bmp),        entry(RT_BITMAP, 4, kDonBmp), entry(RT_BITMAP, 5, kDon1Bmp),
    entry(RT_BITMAP, 6, kDon2Bmp),        entry(RT_BITMAP, 7, kHlpBmp), entry(RT_BITMAP, 8, kHlp1Bmp),
    entry(RT_GROUP_ICON, 1, kKelvoraIco),
};

constexpr MODULERESOURCES kResources{kEntries.data(), static_cast<WORD>(kEntries.size())};

}   // namespace

const MODULERESOURCES& ProgramResources() {
    return kResources;
}
