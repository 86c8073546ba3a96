// A Vulkan loader with no Vulkan behind it, built as a module of its own
// (empty-vulkan-loader.so). SDL 2.26 gives every Wayland window that is not
// marked for Vulkan an EGL surface, and so loads the whole EGL/GL stack for
// a program that never draws with it. Marked for Vulkan, with this loaded
// as SDL's Vulkan library, a window is a bare wl_surface that the host
// presents to through shared memory. It answers only what SDL asks when it
// loads a Vulkan library: the instance extensions, which name the two that
// a Wayland window needs. Nothing can be created through it.
#include <cstdint>
#include <cstring>

namespace {

constexpr std::int32_t kSuccess = 0;
constexpr std::int32_t kIncomplete = 5;
constexpr std::int32_t kLayerNotPresent = -6;

struct ExtensionProperties {   // as VkExtensionProperties
    char name[256];
    std::uint32_t version;
};

constexpr const char* kExtensions[] = {"VK_KHR_surface", "VK_KHR_wayland_surface"};
constexpr std::uint32_t kCount = 2;

std::int32_t enumerate_instance_extensions(const char* layer, std::uint32_t* count, ExtensionProperties* out) {
    if (layer != nullptr) return kLayerNotPresent;
    if (out == nullptr) {
        *count = kCount;
        return kSuccess;
    }
    std::uint32_t n = *count < kCount ? *count : kCount;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::memset(&out[i], 0, sizeof out[i]);
        std::strncpy(out[i].name, kExtensions[i], sizeof out[i].name - 1);
        out[i].version = 1;
    }
    *count = n;
    return n < kCount ? kIncomplete : kSuccess;
}

}   // namespace

extern "C" __attribute__((visibility("default"))) void* vkGetInstanceProcAddr(void* instance, const char* name) {
    if (instance == nullptr && name != nullptr && std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0)
        return reinterpret_cast<void*>(&enumerate_instance_extensions);
    return nullptr;
}
