// A reset starts the shop from nothing without losing anything: the old save and preferences
// are kept beside the new ones, byte for byte, and the player's settings carry over.

#include "game/ResetProgress.h"

#include "engine/prefs/Prefs.h"
#include "game/SettingsPanel.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sweetshop {
namespace {

class ResetProgressTest : public test::DataDirTest {
 protected:
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

TEST_F(ResetProgressTest, TheOldFilesAreKeptAsideAndOnlyTheSettingsCarryOver) {
  const std::string save = R"({"money":1234})";
  WriteBytes(SaveFile(), save);
  Prefs& prefs = Prefs::Instance();
  prefs.SetInt("LoadingScene", 1);
  prefs.SetInt("Counter_01 (GameObject)", 57);  // a money pile's value
  PlayerSettings settings;
  settings.musicOn = false;
  settings.renderScale = 50;
  ASSERT_TRUE(settings.Save(prefs));
  const std::string oldPrefs = Read(prefs.file());

  const ResetResult reset = ResetProgress();
  ASSERT_TRUE(reset.ok) << reset.error;
  EXPECT_FALSE(std::filesystem::exists(SaveFile()));
  ASSERT_EQ(reset.keptAs.size(), 2u);
  EXPECT_EQ(Read(reset.keptAs[0]), oldPrefs);
  EXPECT_EQ(Read(reset.keptAs[1]), save);
  for (const auto& kept : reset.keptAs) {
    EXPECT_EQ(kept.parent_path(), dir_);
    EXPECT_NE(kept.filename().string().find(".reset-"), std::string::npos) << kept;
  }
  // Memory and file alike: no pile, no level, the same settings.
  EXPECT_FALSE(prefs.HasKey("Counter_01 (GameObject)"));
  EXPECT_FALSE(prefs.HasKey("LoadingScene"));
  EXPECT_EQ(PlayerSettings::Load(prefs), settings);
  prefs.Reload();
  EXPECT_FALSE(prefs.HasKey("Counter_01 (GameObject)"));
  EXPECT_EQ(PlayerSettings::Load(prefs), settings);
}

TEST_F(ResetProgressTest, AFreshDataDirectoryResetsToNothingWithoutError) {
  const ResetResult reset = ResetProgress();
  EXPECT_TRUE(reset.ok);
  EXPECT_TRUE(reset.keptAs.empty());
}

}  // namespace
}  // namespace sweetshop
