// Input: edges that last exactly one frame, whoever feeds them and whenever.

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Input.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sweetshop {
namespace {

// What a reader saw in each frame: "D" went down, "H" held, "U" went up, "-" nothing.
class PointerReader : public Component {
 public:
  // Only the address is kept, so the vector must outlive the component.
  explicit PointerReader(std::vector<std::string>& log) : seen(&log) {}
  std::vector<std::string>* seen;
  void Update() override { seen->push_back(Sample()); }
  static std::string Sample() {
    std::string s;
    // The order of these checks fixes the order of the letters, so a press reads "DH" and a tap
    // within one frame "DU".
    if (Input::GetMouseButtonDown(0)) s += 'D';
    if (Input::GetMouseButton(0)) s += 'H';
    if (Input::GetMouseButtonUp(0)) s += 'U';
    return s.empty() ? "-" : s;
  }
};

class Input_InAScene : public ::testing::Test {
 protected:
  // Input is static and outlives each test, so it is cleared on both sides to keep a held button
  // from reaching the next one.
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }

  // Declared before the scene so that it is destroyed after it; the readers in the scene point at
  // this vector.
  std::vector<std::string> seen;
  Scene scene;
  void AddReader() { scene.CreateObject("Reader")->AddComponent<PointerReader>(seen); }
  void Tick() { scene.Tick(1.0f / 60.0f); }
};

using Frames = std::vector<std::string>;

TEST_F(Input_InAScene, APressAndAReleaseEachShowForExactlyOneFrame) {
  AddReader();
  Tick();
  Input::Feed::PointerDown({100, 200});
  Tick();
  Tick();
  // A move while the button is down makes no edge: that frame still reads "H".
  Input::Feed::PointerMove({150, 210});
  Tick();
  Input::Feed::PointerUp({160, 220});
  Tick();
  Tick();
  // The press frame is both down and held, while the release frame shows "U" alone because the
  // button no longer counts as held.
  EXPECT_EQ(seen, (Frames{"-", "DH", "H", "H", "U", "-"}));
  EXPECT_EQ(Input::mousePosition(), glm::vec2(160, 220));
}

TEST_F(Input_InAScene, APressAndReleaseFedForTheSameFrameAreBothSeenInIt) {
  AddReader();
  Tick();
  Input::Feed::PointerDown({10, 10});
  Input::Feed::PointerUp({10, 10});
  Tick();
  Tick();
  // There is no "H": the button is up again once the frame's events are taken in, yet neither edge
  // is lost.
  EXPECT_EQ(seen, (Frames{"-", "DU", "-"}));
}

// Feeds during its Update, like an autopilot component; runs before and after readers.
class Feeder : public Component {
 public:
  int frame = 0;
  void Update() override {
    ++frame;
    // Fed in the middle of frame 2, so the press belongs to frame 3 for every reader, whether it
    // runs before or after this component.
    if (frame == 2) Input::Feed::PointerDown({5, 5});
    if (frame == 4) Input::Feed::PointerUp({5, 5});
  }
};

TEST_F(Input_InAScene, EventsFedDuringAFrameAreSeenByEveryReaderInTheNextFrame) {
  std::vector<std::string> early;
  std::vector<std::string> late;
  scene.CreateObject("Early")->AddComponent<PointerReader>(early);
  scene.CreateObject("Feeder")->AddComponent<Feeder>();
  scene.CreateObject("Late")->AddComponent<PointerReader>(late);
  for (int i = 0; i < 6; ++i) Tick();
  // The third entry answers the press fed in frame 2, the fifth the release fed in frame 4.
  const Frames expected{"-", "-", "DH", "H", "U", "-"};
  EXPECT_EQ(early, expected);
  EXPECT_EQ(late, expected) << "a reader after the feeder must not see the press a frame early";
}

TEST_F(Input_InAScene, KeysHaveTheSameEdgesAndARepeatedKeyDownIsNoNewPress) {
  Tick();
  Input::Feed::KeyDown(Key::Escape);
  Tick();
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  EXPECT_TRUE(Input::GetKey(Key::Escape));
  EXPECT_FALSE(Input::GetKeyDown(Key::M));
  Input::Feed::KeyDown(Key::Escape);  // the window system's auto-repeat
  Tick();
  // The key never went up, so the repeat leaves it held without a second edge.
  EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
  EXPECT_TRUE(Input::GetKey(Key::Escape));
  Input::Feed::KeyUp(Key::Escape);
  Tick();
  EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
  EXPECT_FALSE(Input::GetKey(Key::Escape));
  Tick();
  EXPECT_FALSE(Input::GetKeyUp(Key::Escape));
  EXPECT_FALSE(Input::GetKeyDown(Key::Unknown));
  EXPECT_EQ(KeyName(Key::F11), "F11");
}

TEST_F(Input_InAScene, NothingIsSeenBeforeTheFirstFrameOrForOtherButtons) {
  EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "frame 0 has no edge";
  Input::Feed::PointerDown({1, 1});
  Tick();
  // The press was fed before any frame had run and is kept for the first one.
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
  EXPECT_FALSE(Input::GetMouseButton(1));
}

TEST(Input_AcrossScenes, AHeldPointerDoesNotLeakIntoTheNextScene) {
  Input::Reset();
  {
    Scene first;
    Input::Feed::PointerDown({3, 3});
    first.Tick(1.0f / 60.0f);
    EXPECT_TRUE(Input::GetMouseButton(0));
  }
  Scene second;
  // The first scene ended with the pointer still down, and neither a release nor a Reset came
  // between, so the change of scene itself must drop the held state.
  second.Tick(1.0f / 60.0f);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
}

TEST(Screen, AnEmptySizeIsRefusedAndTheOldOneStays) {
  CaptureSink log;
  Input::SetScreenSize(1280, 720);
  EXPECT_EQ(Screen::width(), 1280);
  // One zero side refuses the whole size: the valid 600 is not taken either, and the height stays
  // 720.
  Input::SetScreenSize(0, 600);
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "ui: screen size 0x600 refused"));
}

}  // namespace
}  // namespace sweetshop
