// A table indexed by a 16-bit handle that takes room only where handles are
// in use: 256 pages of 256 entries, each page made when a handle in it is
// first given a value. Handles keep the whole 16-bit range.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace win16 {

template <class Entry>
class HandleTable {
public:
    // The entry of a handle, or null when no handle of its page was ever used.
    Entry* find(std::uint16_t handle) {
        auto& page = m_pages[handle >> 8];
        return page != nullptr ? &(*page)[handle & 0xFF] : nullptr;
    }
    const Entry* find(std::uint16_t handle) const {
        const auto& page = m_pages[handle >> 8];
        return page != nullptr ? &(*page)[handle & 0xFF] : nullptr;
    }

    // The entry of a handle, its page made if need be.
    Entry& operator[](std::uint16_t handle) {
        auto& page = m_pages[handle >> 8];
        if (page == nullptr) page = std::make_unique<std::array<Entry, 256>>();
        return (*page)[handle & 0xFF];
    }

private:
    std::array<std::unique_ptr<std::array<Entry, 256>>, 256> m_pages{};
};

}   // namespace win16
