#pragma once
// RGBA8 images read back from a framebuffer, and PNG files written from them.

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sweetshop::desktop {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, 4 bytes per pixel

  glm::u8vec4 At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
};

// Writes `image` as a PNG, replacing `file` atomically; creates missing parent folders.
// False, with "desktop: cannot write ..." logged, on any failure.
bool WritePng(const std::filesystem::path& file, const RgbaImage& image);

}  // namespace sweetshop::desktop
