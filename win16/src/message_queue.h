// The program's message queue as a fixed table. A slot a message leaves is
// wiped, since the characters typed into a password field pass through it.
#pragma once

#include <string.h>

#include <array>
#include <cstddef>

#include "win16.h"

namespace win16 {

class MessageQueue {
public:
    static constexpr std::size_t kCapacity = 512;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }
    const MSG& operator[](std::size_t i) const { return m_slots[i]; }

    // Both refuse a message when the queue is full, as Windows does.
    bool push_back(const MSG& msg) {
        if (m_count == kCapacity) return false;
        m_slots[m_count++] = msg;
        return true;
    }
    bool push_front(const MSG& msg) {
        if (m_count == kCapacity) return false;
        for (std::size_t i = m_count; i > 0; --i)
            m_slots[i] = m_slots[i - 1];
        m_slots[0] = msg;
        ++m_count;
        return true;
    }

    // Removes the message at i; the others keep their order.
    void erase(std::size_t i) {
        for (; i + 1 < m_count; ++i)
            m_slots[i] = m_slots[i + 1];
        --m_count;
        explicit_bzero(&m_slots[m_count], sizeof(MSG));
    }

    template <typename Pred>
    std::size_t find_if(Pred pred) const {
        for (std::size_t i = 0; i < m_count; ++i)
            if (pred(m_slots[i])) return i;
        return npos;
    }

    template <typename Pred>
    void erase_if(Pred pred) {
        for (std::size_t i = 0; i < m_count;) {
            if (pred(m_slots[i]))
                erase(i);
            else
                ++i;
        }
    }

private:
    std::array<MSG, kCapacity> m_slots{};
    std::size_t m_count = 0;
};

}   // namespace win16
