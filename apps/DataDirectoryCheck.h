#pragma once
// Before a run writes anything: can the data directory hold the game's files? One plain
// sentence when it cannot (a file where the folder should be, a folder that cannot be made or
// written), instead of a failed write reported by every file the game tries to save.

#include <filesystem>
#include <optional>
#include <string>

namespace sweetshop::app {

// Makes `directory` when it is missing and tries a write in it. nullopt when it is usable,
// else what is wrong, naming the folder (no prefix, no final full stop).
std::optional<std::string> DataDirectoryProblem(const std::filesystem::path& directory);

}  // namespace sweetshop::app
