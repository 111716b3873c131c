#pragma once
// A private data directory per test, with the engine log captured.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Storage.h"

namespace sweetshop::test {

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "sweetshop-state-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    SetDataDirectoryOverride(dir_);
    Prefs::Instance();  // re-open the store on this test's directory
    Log::SetConsoleEnabled(false);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
    SetDataDirectoryOverride({});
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

  std::filesystem::path dir_;
  CaptureSink log_;
};

}  // namespace sweetshop::test
