// Choosing the host's integer scale from the environment and the desktop.
#include "backend/host_scale.h"

#include <cstdlib>

namespace win16 {
namespace {

constexpr int kMaxScale = 8;

// A whole number from 1 to kMaxScale, or 0 for anything else.
int scale_from(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (*end != '\0' || n < 1 || n > kMaxScale) return 0;
    return static_cast<int>(n);
}

int clamp_scale(int n) {
    return n < 1 ? 0 : n > kMaxScale ? kMaxScale : n;
}

}   // namespace

int choose_host_scale(int x11_scale, int wayland_scale) {
    if (int n = scale_from(std::getenv("KELVORA_SCALE"))) return n;
    if (int n = scale_from(std::getenv("GDK_SCALE"))) return n;
    if (int n = clamp_scale(x11_scale)) return n;
    if (int n = clamp_scale(wayland_scale)) return n;
    return 1;
}

}   // namespace win16
