// The program's resource entries: the name table, the eight button pictures
// (bitmap ids 1 to 8, in the order of the name table) and icon 1, as the
// build embedded them from the files beside this one, and the accelerator
// table 1 written here.
#include "resources.h"

#include <array>

#include "app/state.h"
#include "resource_bytes.h"

namespace {

// An accelerator table as the layer reads it: five bytes an entry, flags,
// key and command, numbers little-endian.
struct Accel {
    BYTE flags;
    WORD key;
    WORD command;
};
template <std::size_t N>
constexpr std::array<unsigned char, 5 * N> accelerator_table(const Accel (&entries)[N]) {
    std::array<unsigned char, 5 * N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const Accel& a = entries[i];
        unsigned char bytes[] = {
            a.flags, static_cast<unsigned char>(a.key & 0xFF), static_cast<unsigned char>(a.key >> 8),
            static_cast<unsigned char>(a.command & 0xFF), static_cast<unsigned char>(a.command >> 8)};
        for (std::size_t b = 0; b < 5; ++b)
            out[5 * i + b] = bytes[b];
    }
    return out;
}

// The keys that reach what Tab passes by, from wherever the focus is in the
// main window: F1 gives the Help button's command, Alt+S the server list's,
// which takes the focus there.
constexpr Accel kKeys[] = {
    {FVIRTKEY, VK_F1, kHelpButtonId},
    {FVIRTKEY | FALT, 'S', kServerListId},
};
constexpr auto kAccelerators = accelerator_table(kKeys);

template <std::size_t N>
constexpr RESOURCEENTRY entry(WORD type, WORD id, const unsigned char (&bytes)[N]) {
    return RESOURCEENTRY{type, id, bytes, static_cast<DWORD>(N)};
}
template <std::size_t N>
constexpr RESOURCEENTRY entry(WORD type, WORD id, const std::array<unsigned char, N>& bytes) {
    return RESOURCEENTRY{type, id, bytes.data(), static_cast<DWORD>(N)};
}

using namespace resource_bytes;

constexpr std::array kEntries{
    entry(RT_NAMETABLE, 1, kNamesTbl),
    entry(RT_BITMAP, 1, kChgBmp),
    entry(RT_BITMAP, 2, kChg1Bmp),
    entry(RT_BITMAP, 3, kChg2Bmp),
    entry(RT_BITMAP, 4, kDonBmp),
    entry(RT_BITMAP, 5, kDon1Bmp),
    entry(RT_BITMAP, 6, kDon2Bmp),
    entry(RT_BITMAP, 7, kHlpBmp),
    entry(RT_BITMAP, 8, kHlp1Bmp),
    entry(RT_GROUP_ICON, 1, kKelvoraIco),
    entry(RT_ACCELERATOR, kAcceleratorTableId, kAccelerators),
};

constexpr MODULERESOURCES kResources{kEntries.data(), static_cast<WORD>(kEntries.size())};

}   // namespace

const MODULERESOURCES& ProgramResources() {
    return kResources;
}
