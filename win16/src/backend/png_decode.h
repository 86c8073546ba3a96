// Reading the PNG images of the program's icon (the desktop icon's sizes)
// for the host's window icon: 8-bit RGBA or RGB, not interlaced, as the
// resource generator writes them. The image is handed out a row at a time,
// so that only two rows of it are ever held. The bytes are checked as
// untrusted: a file of any other kind, or damaged, reads as nothing more.
// Left out: palettes, grey, 16-bit channels, interlacing (refused), and
// ancillary chunks (skipped).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace win16 {

// Whether the bytes begin with the PNG signature (an icon directory's
// image may be a PNG or a DIB).
bool is_png(std::span<const std::uint8_t> bytes);

// Reads the image: first its size to `size`, then each row, top first, as
// width pixels 0xAARRGGBB (not premultiplied) to `row`. False when the
// bytes are not such an image (before `size` is told, when that is known
// from the header) or are damaged (possibly after some rows).
bool read_png(std::span<const std::uint8_t> png, const std::function<void(int width, int height)>& size,
              const std::function<void(const std::uint32_t* pixels)>& row);

}   // namespace win16
