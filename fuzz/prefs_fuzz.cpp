// The preferences store's loader, through a real file as the game reads it. Any bytes either
// load or are moved aside as they were; a store that loads saves text that loads again and
// saves the same bytes again.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"

namespace fs = std::filesystem;
using sweetshop::fuzz::Fail;

namespace {

fs::path directory;

void Empty() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  sweetshop::Log::SetConsoleEnabled(false);
  // Memory-backed when there is /dev/shm: every input is written, read and often moved aside.
  const fs::path base =
      fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "sweetshop-fuzz-prefs-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a folder for the store");
  directory = pattern;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(directory, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Empty();
  const fs::path file = directory / sweetshop::Prefs::kFileName;
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  bool loaded = false;
  {
    sweetshop::Prefs prefs(file);
    // A file that did not load is moved aside; one that did stays where it was.
    loaded = fs::exists(file);
    if (loaded && !prefs.writable()) Fail("a store that loaded cannot be written");
    if (loaded && !prefs.Save()) Fail("a store that loaded cannot be saved");
  }
  if (!loaded) {
    // Kept for the player, byte for byte.
    std::optional<std::string> kept;
    for (const auto& entry : fs::directory_iterator(directory))
      if (entry.path().filename().string().starts_with("prefs.json.broken-"))
        kept = sweetshop::ReadFileText(entry.path());
    if (kept != std::string_view(reinterpret_cast<const char*>(data), size))
      Fail("a file that did not load was not kept aside as it was");
    return 0;
  }
  const std::optional<std::string> first = sweetshop::ReadFileText(file);
  {
    sweetshop::Prefs prefs(file);
    if (!fs::exists(file)) Fail("the store's own file does not load");
    prefs.Save();
  }
  if (sweetshop::ReadFileText(file) != first) Fail("one store gave two texts");
  return 0;
}
