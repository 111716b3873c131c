/*
 * Checks the #include lines of source files against two tables: one says which header prefixes
 * each folder may name, the other which few files may name a wrapped library. CheckLayering works
 * on texts in memory, finds the row for a file's folder, parses the file line by line and returns
 * one message per broken rule, so an empty result means the rules hold. ReadSourceTree supplies
 * those texts from disk, with paths relative to the root and forward slashes, the form in which
 * the tables' folders are written.
 */
#include "architecture/Layering.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string_view>

namespace sweetshop::test {
namespace {

using Prefixes = std::vector<std::string_view>;

// Keeps order and duplicates, which do no harm since the lists are only searched for a match. The
// views are copied, not the text, so the groups must refer to text that outlives the table, such
// as string literals.
Prefixes Join(std::initializer_list<Prefixes> groups) {
  Prefixes joined;
  for (const Prefixes& group : groups) joined.insert(joined.end(), group.begin(), group.end());
  return joined;
}

// One row per layer: the folders whose files it covers (exactly those folders, not their
// subfolders, so a new folder needs a row of its own) and the include prefixes those files may
// write. Every include names its header from src/ ("engine/core/Scene.h"; "samples/..." from
// apps/, "support/..." from bench/); a bare "Header.h" is the file's own folder.
struct Layer {
  Prefixes folders;
  // Prefixes end in a slash so that they match whole folder names. "engine/" also covers
  // "engine/core/" and every other folder below it, unlike the exact match used for folders.
  Prefixes mayInclude;
  // Quoted in the report as it stands. Nothing derives it from mayInclude, so change the two
  // together.
  std::string_view rule;
};

// Built on the first call and kept until the program ends, so the pointers LayerOf hands out stay
// valid.
const std::vector<Layer>& Layers() {
  static const std::vector<Layer> layers = [] {
    const Prefixes core{"engine/core/"};
    const Prefixes engine{"engine/"};  // every engine layer and the umbrella
    const Prefixes framework{"framework/"};
    const Prefixes gameplay{"state/", "stations/", "goods/", "shop/", "staff/", "player/"};
    // Leaves out desktop, pilot and web; rows that may use those add them by name.
    const Prefixes game = Join({engine, framework, gameplay, {"guide/", "util/", "game/"}});
    return std::vector<Layer>{
        {{"src/engine/core"}, core, "engine/core includes only itself"},
        {{"src/engine/physics"},
         Join({core, {"engine/physics/"}}),
         "engine/physics includes only itself and engine/core"},
        {{"src/engine/navigation"},
         Join({core, {"engine/physics/", "engine/navigation/"}}),
         "engine/navigation includes only itself, engine/physics and engine/core"},
        {{"src/engine/ui"},
         Join({core, {"engine/ui/"}}),
         "engine/ui includes only itself and engine/core"},
        {{"src/engine/animation"},
         Join({core, {"engine/animation/"}}),
         "engine/animation includes only itself and engine/core"},
        {{"src/engine/prefs"},
         Join({core, {"engine/prefs/"}}),
         "engine/prefs includes only itself and engine/core"},
        {{"src/engine/audio"},
         Join({core, {"engine/audio/"}}),
         "engine/audio includes only itself and engine/core"},
        {{"src/engine"}, engine, "src/engine includes only the engine"},
        {{"src/framework"},
         Join({engine, framework}),
         "framework includes only the engine and itself"},
        {{"src/state", "src/stations", "src/goods", "src/shop", "src/staff", "src/player"},
         Join({engine, framework, gameplay}),
         "the gameplay folders include only the engine, framework and each other"},
        {{"src/guide"},
         Join({engine, framework, {"guide/"}}),
         "guide includes only the engine, framework and itself"},
        {{"src/util"},
         Join({engine, framework, {"util/"}}),
         "util includes only the engine, framework and itself"},
        {{"src/game"}, game, "game includes everything but desktop and pilot"},
        {{"src/desktop"},
         Join({engine, {"desktop/"}}),
         "desktop includes only the engine and itself"},
        {{"src/pilot"}, Join({game, {"pilot/"}}), "pilot includes everything but desktop"},
        {{"src/web"},
         Join({engine, framework, gameplay, {"web/"}}),
         "web includes only the engine, framework, the gameplay folders and itself"},
        {{"src/web/browser"},
         Join({game, {"desktop/", "pilot/", "web/"}}),
         "web/browser includes every library"},
        {{"apps/web"}, Join({game, {"web/"}}), "apps/web includes the game and web"},
        {{"apps"}, Join({game, {"desktop/", "pilot/", "samples/"}}), "apps include every library"},
        {{"apps/samples"},
         Join({engine, {"samples/"}}),
         "the samples include only the engine and themselves"},
        {{"bench", "bench/support"},
         Join({game, {"desktop/", "pilot/", "samples/", "support/"}}),
         "bench includes every library"},
    };
  }();
  return layers;
}

// A library that one engine layer wraps: the include prefixes of its headers and the only
// files that may name them. A layer's public headers never do, so the library stays out of
// every file that includes them.
struct PrivateLibrary {
  // A file is a home only if both its folder and its ending match.
  struct Home {
    std::string_view folder;
    Prefixes fileEndings;
  };
  // Not all of these end in a slash: "bt" matches "btBulletDynamicsCommon.h", but also any other
  // header path that begins with those letters, so a new folder or header must not start that way.
  Prefixes headers;
  std::vector<Home> homes;
  std::string_view rule;
};

const std::vector<PrivateLibrary>& PrivateLibraries() {
  static const std::vector<PrivateLibrary> libraries{
      {{"bt", "Bullet", "LinearMath/", "bullet/"},
       {{"src/engine/physics", {".cpp", "Internal.h", "Impl.h"}}, {"bench", {"RawBench.cpp"}}},
       "Bullet only in src/engine/physics (*.cpp, *Internal.h, *Impl.h) and bench/*RawBench.cpp"},
      {{"Recast", "Detour", "recastnavigation/", "recast/"},
       {{"src/engine/navigation", {".cpp", "Internal.h", "Impl.h"}}, {"bench", {"RawBench.cpp"}}},
       "Recast/Detour only in src/engine/navigation (*.cpp, *Internal.h, *Impl.h) and "
       "bench/*RawBench.cpp"},
  };
  return libraries;
}

constexpr std::string_view kNoParentSteps = "includes name their folder; \"..\" hides the layer";

bool StartsWithAny(std::string_view text, const Prefixes& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view prefix) { return text.starts_with(prefix); });
}

bool EndsWithAny(std::string_view text, const Prefixes& endings) {
  return std::any_of(endings.begin(), endings.end(),
                     [&](std::string_view ending) { return text.ends_with(ending); });
}

// "src/engine/core/Scene.h" gives "src/engine/core". A path without a slash gives an empty folder,
// which has no row and is therefore reported.
std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

// Compares whole folder names: "src/engine/core/detail" does not fall back to the row of
// "src/engine/core". The first matching row wins, so list a folder only once.
const Layer* LayerOf(std::string_view folder) {
  for (const Layer& layer : Layers()) {
    if (std::find(layer.folders.begin(), layer.folders.end(), folder) != layer.folders.end()) {
      return &layer;
    }
  }
  return nullptr;
}

const PrivateLibrary* LibraryOf(std::string_view header) {
  for (const PrivateLibrary& library : PrivateLibraries()) {
    if (StartsWithAny(header, library.headers)) return &library;
  }
  return nullptr;
}

bool MayInclude(const PrivateLibrary& library, std::string_view path) {
  const std::string_view folder = FolderOf(path);
  return std::any_of(library.homes.begin(), library.homes.end(), [&](const auto& home) {
    return folder == home.folder && EndsWithAny(path, home.fileEndings);
  });
}

struct Include {
  bool quoted = false;
  // Points into the line that was parsed, so it is valid only until that line changes.
  std::string_view header;
};

// `#include "a/B.h"` or `#include <C.h>`, with any spacing; anything else is no include.
std::optional<Include> ParseInclude(std::string_view line) {
  // Shortens only the local view; the caller's line stays as it is.
  auto skipSpaces = [&] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skipSpaces();
  if (!line.starts_with('#')) return std::nullopt;
  line.remove_prefix(1);
  skipSpaces();
  if (!line.starts_with("include")) return std::nullopt;
  line.remove_prefix(std::string_view("include").size());
  skipSpaces();
  // Also turns away #include_next, where an underscore follows the word, and an include whose
  // header is given by a macro.
  if (line.empty() || (line.front() != '"' && line.front() != '<')) return std::nullopt;
  const char close = line.front() == '"' ? '"' : '>';
  // The search starts at 1 because in the quoted form the opening character equals the closing
  // one. For "a/B.h" the closing quote is at 6, so the header is the 5 characters from 1; whatever
  // follows the quote is ignored.
  const std::size_t end = line.find(close, 1);
  if (end == std::string_view::npos) return std::nullopt;
  return Include{close == '"', line.substr(1, end - 1)};
}

}  // namespace

std::vector<std::string> CheckLayering(const std::vector<SourceFile>& files) {
  std::vector<std::string> violations;
  for (const SourceFile& file : files) {
    const std::string_view folder = FolderOf(file.path);
    // A folder without a row is itself a violation, so new folders can't go unchecked. It is
    // reported once per file, and the includes are skipped because there is no list to hold them
    // against.
    const Layer* layer = LayerOf(folder);
    if (layer == nullptr) {
      violations.push_back(file.path + ": folder \"" + std::string(folder) +
                           "\" has no row in the layering table");
      continue;
    }
    std::istringstream lines(file.text);
    std::string line;
    // Counts every line, not just includes, so the reported number is the one an editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
      const std::optional<Include> include = ParseInclude(line);
      if (!include) continue;
      auto report = [&](std::string_view rule) {
        const char open = include->quoted ? '"' : '<';
        const char close = include->quoted ? '"' : '>';
        violations.push_back(file.path + ":" + std::to_string(number) + ": #include " + open +
                             std::string(include->header) + close + " breaks \"" +
                             std::string(rule) + "\"");
      };
      // Comes before the test for quotes because a library's headers may be written in either
      // form. A permitted one skips the prefix check, which would otherwise reject a quoted
      // "bullet/..." header that no row lists.
      if (const PrivateLibrary* library = LibraryOf(include->header)) {
        if (!MayInclude(*library, file.path)) report(library->rule);
        continue;
      }
      if (!include->quoted) continue;  // the standard library and other system headers
      // Tested before the prefixes, since "engine/../game/Level.h" begins with an allowed prefix
      // yet leads to another layer.
      if (include->header.find("..") != std::string_view::npos) {
        report(kNoParentSteps);
      } else if (include->header.find('/') != std::string_view::npos &&
                 !StartsWithAny(include->header, layer->mayInclude)) {
        // A quoted header without a slash never gets here: it counts as a neighbour in the file's
        // own folder.
        report(layer->rule);
      }
    }
  }
  return violations;
}

std::vector<SourceFile> ReadSourceTree(const std::filesystem::path& root) {
  const Prefixes extensions{".h", ".hpp", ".cpp", ".cc", ".inc"};
  std::vector<SourceFile> files;
  for (const char* top : {"src", "apps", "bench"}) {
    // Skips a missing top folder, for which the recursive iterator would throw.
    if (!std::filesystem::is_directory(root / top)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file() ||
          std::find(extensions.begin(), extensions.end(), entry.path().extension().string()) ==
              extensions.end()) {
        continue;
      }
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      files.push_back({std::filesystem::relative(entry.path(), root).generic_string(), text.str()});
    }
  }
  // Directory iteration has no fixed order; sorting by path keeps the violations in the same order
  // on every machine.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

}  // namespace sweetshop::test
