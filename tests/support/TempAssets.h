/*
 * Gives the running test an empty assets root of its own and points Resources at it until the
 * object goes.
 */
#pragma once
// A throw-away assets folder for tests that load scenes and prefabs.

#include "engine/core/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace sweetshop::test {

class TempAssets {
 public:
  TempAssets() {
    // Null outside a running test, so create this in a test body or its SetUp.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("sweetshop-assets-" + std::string(info->test_suite_name()) + "-" + info->name());
    // The path is the same on each run of a test, so files from an interrupted run may still be
    // there.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "scenes");
    std::filesystem::create_directories(root_ / "prefabs");
    Resources::SetAssetsRoot(root_);
  }
  ~TempAssets() {
    Resources::SetAssetsRoot({});
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;

  void Write(std::string_view relative, std::string_view text) const {
    std::ofstream out(root_ / relative, std::ios::binary);
    out << text;
  }
  // A scene or prefab holding one object with no components.
  void WriteObjectFile(std::string_view relative, std::string_view objectName) const {
    // The name goes into the JSON unescaped, so it must hold no quotes or backslashes.
    Write(relative, R"({"objects":[{"name":")" + std::string(objectName) + R"("}]})");
  }

 private:
  std::filesystem::path root_;
};

}  // namespace sweetshop::test
