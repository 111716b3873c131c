#pragma once
// Throw-away directories for tests that write files: a scratch directory, the same as the
// game's data directory (save file, preferences), and a fixture with a data directory per test.

#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop::test {

// A new, empty directory "<system temp>/<prefix>-XXXXXX", removed with everything in it when
// the object goes, even when a test has left it read-only. A directory that cannot be made
// throws, which fails the test that wanted it.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "sweetshop") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary directory " + pattern);
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A TempDir that is the game's data directory while it lives; the default comes back after.
class TempDataDir : public TempDir {
 public:
  explicit TempDataDir(std::string_view prefix = "sweetshop-data") : TempDir(prefix) {
    SetDataDirectoryOverride(path());
  }
  ~TempDataDir() { SetDataDirectoryOverride({}); }
};

// A fixture with a data directory of its own for each test, the preferences store re-opened
// there, and the engine log captured (and kept off the console).
class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_.emplace("sweetshop-state");
    dir_ = data_->path();
    Prefs::Instance();  // re-open the store on this test's directory
    Log::SetConsoleEnabled(false);
  }
  void TearDown() override {
    data_.reset();
    Log::SetConsoleEnabled(true);
  }

  std::filesystem::path SaveFile() const { return dir_ / "SaveData.json"; }

  static void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string ReadBytes(const std::filesystem::path& file) {
    return ReadFileText(file).value_or("<missing>");
  }
  // File names in the data directory, sorted.
  std::vector<std::string> Names(const std::filesystem::path& where = {}) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(where.empty() ? dir_ : where)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The one file whose name starts with `prefix`, or an empty path.
  std::filesystem::path OnlyFileStartingWith(const std::string& prefix) const {
    std::filesystem::path found;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) {
        found = entry.path();
        ++count;
      }
    }
    return count == 1 ? found : std::filesystem::path();
  }

  std::optional<TempDataDir> data_;
  std::filesystem::path dir_;
  CaptureSink log_;
};

}  // namespace sweetshop::test
