/*
 * Encodes an RGBA image as PNG in memory and hands the finished bytes to an atomic write, so an
 * encoding failure leaves the target file untouched.
 */
#include "desktop/ImageFile.h"

#include "engine/core/Log.h"
#include "engine/core/Storage.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <system_error>

namespace sweetshop::desktop {

namespace {

// Adds to the end of the string behind `context`, so the result is right however many pieces the
// encoder delivers.
void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

}  // namespace

bool WritePng(const std::filesystem::path& file, const RgbaImage& image) {
  const std::size_t expected =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
  // A negative side wraps to a huge value in `expected`, but the tests for sides below 1 reject it
  // first. A 2x3 image needs exactly 24 bytes.
  if (image.width < 1 || image.height < 1 || image.pixels.size() != expected) {
    Log::Error("desktop: cannot write {}: the image is {}x{} with {} bytes", file.string(),
               image.width, image.height, image.pixels.size());
    return false;
  }
  std::string bytes;
  if (stbi_write_png_to_func(&Append, &bytes, image.width, image.height, 4, image.pixels.data(),
                             image.width * 4) == 0) {
    Log::Error("desktop: cannot write {}: PNG encoding failed", file.string());
    return false;
  }
  const std::filesystem::path parent = file.parent_path();
  // A bare file name has an empty parent, so there is no folder to make.
  if (!parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) {
      Log::Error("desktop: cannot write {}: {}", file.string(), error.message());
      return false;
    }
  }
  const WriteResult result = AtomicWriteFile(file, bytes);
  if (!result.ok) {
    Log::Error("desktop: {}", result.error);
    return false;
  }
  return true;
}

}  // namespace sweetshop::desktop
