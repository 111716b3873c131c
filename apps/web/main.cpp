// The browser build's entry point: the page passes its query (?autoplay=1&seed=1, ?scene=F) as
// arguments; the assets and the font are packed into sweetshop.data, the data directory is
// IndexedDB's (mounted and read by pre.js before main runs).

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Storage.h"
#include "game/GameComponents.h"
#include "state/InterruptedWrites.h"
#include "web/browser/WebApp.h"

#include <charconv>
#include <string_view>

namespace {

// Bad values are logged and ignored: a typo in the address still starts the game.
sweetshop::web::WebOptions ParseArguments(int argc, char** argv) {
  sweetshop::web::WebOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::string_view value = i + 1 < argc ? std::string_view(argv[i + 1]) : "";
    if (arg == "--autoplay") {
      options.autoplay = true;
    } else if (arg == "--scene") {
      options.scene = value;
      ++i;
    } else if (arg == "--seed") {
      std::uint64_t seed = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (error == std::errc() && end == value.data() + value.size() && !value.empty()) {
        options.seed = seed;
      } else {
        sweetshop::Log::Warning("web: the seed '{}' is not a number; a random one is used", value);
      }
      ++i;
    } else if (arg == "--pixel-ratio-cap") {
      const std::string text(value);
      char* end = nullptr;
      const double cap = std::strtod(text.c_str(), &end);
      if (end != nullptr && *end == '\0' && cap > 0.0) {
        options.pixelRatioCap = cap;
      } else {
        sweetshop::Log::Warning("web: the pixel ratio cap '{}' is not a positive number", value);
      }
      ++i;
    } else {
      sweetshop::Log::Warning("web: unknown argument '{}' ignored", arg);
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const sweetshop::web::WebOptions options = ParseArguments(argc, argv);
  sweetshop::Resources::SetAssetsRoot("/assets");
  sweetshop::SetDataDirectoryOverride("/data");
  sweetshop::RecoverInterruptedWrites();
  if (options.seed) sweetshop::Random::SeedGlobal(*options.seed);
  sweetshop::RegisterGameComponents();
  return sweetshop::web::StartInBrowser(options) ? 0 : 1;
}
