// Tweens: the jump arc goods fly along, scale pulses, killing, ownership and game time.

#include "engine/animation/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace sweetshop {
namespace {

// One frame at 60 frames per second, for the test that ticks the scene by hand between its checks.
constexpr float kFrame = 1.0f / 60.0f;

// Gives the tests one scene with one object. The members are initialised in the order they are
// declared, so scene must stay first and good before t. The scene owns the object, and t refers
// into it, so neither good nor t may be used once a test has destroyed it.
class Tween_InAScene : public ::testing::Test {
 protected:
  Scene scene;
  GameObject* good = scene.CreateObject("Bread");
  Transform& t = good->transform();
};

TEST_F(Tween_InAScene, AJumpLandsExactlyOnItsEndOnTheLastFrameAndCompletesOnce) {
  t.SetLocalPosition({1.0f, 0.5f, -2.0f});
  // The y value is a float product, about 1.35, so an end reached by adding up steps would likely
  // miss it by a rounding error. The exact comparison below needs the last frame to write the end
  // value itself.
  const glm::vec3 end{0.0f, 0.45f * 3.0f, 0.0f};
  int completions = 0;
  Tweens::DOLocalJump(t, end, 5.0f, 1, 0.5f).OnComplete([&] { ++completions; });

  // 29 frames are about 0.483 s of the 0.5 s, so the tween is one frame short of its end.
  test::TickFrames(scene, 29);
  EXPECT_NE(t.localPosition(), end);
  EXPECT_EQ(completions, 0);
  test::TickFrames(scene, 1);  // 30 frames of 1/60 s = 0.5 s
  EXPECT_EQ(t.localPosition(), end)
      << "exact, not merely close: piles are laid out by these values";
  EXPECT_EQ(completions, 1);
  test::TickFrames(scene, 10);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(scene.System<TweenSystem>().activeCount(), 0u);
}

// The expected lifts follow a half sine over each hop. One jump at a quarter of the way is
// sin(45°) = 0.7071 of the power. With two jumps a quarter is the top of the first hop, and one
// half is the landing between the hops, where the lift is 0. With three jumps one half is the top
// of the second hop.
TEST_F(Tween_InAScene, TheArcRisesByTheJumpPowerInTheMiddleOfEachHop) {
  struct Case {
    int jumps;
    float progress;
    float expectedLift;  // above the straight line from start to end
  };
  const Case cases[] = {
      {1, 0.5f, 5.0f}, {1, 0.25f, 5.0f * 0.70710678f}, {2, 0.25f, 5.0f}, {2, 0.5f, 0.0f},
      {3, 0.5f, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("jumps " + std::to_string(c.jumps) + " at " + std::to_string(c.progress));
    // A scene for each case, so that no tween or position carries over from the case before.
    Scene local;
    Transform& target = local.CreateObject("Good")->transform();
    const glm::vec3 start{0.0f, 1.0f, 0.0f};
    const glm::vec3 end{3.0f, 2.0f, 6.0f};
    target.SetLocalPosition(start);
    Tweens::DOLocalJump(target, end, 5.0f, c.jumps, 1.2f);
    // Adding 0.5 rounds to the nearest whole frame before the cast cuts off the fraction: 0.25 *
    // 72 gives 18 frames.
    test::TickFrames(local, static_cast<int>(c.progress * 72.0f + 0.5f));  // 72 frames = 1.2 s
    // The straight line is taken at plain progress, so the test also fixes that a jump without
    // SetEase moves evenly along it. At one half with one jump the line is at y = 1.5 and the
    // object at 6.5.
    glm::vec3 base = start + (end - start) * c.progress;
    EXPECT_NEAR(target.localPosition().x, base.x, 1e-3f);
    EXPECT_NEAR(target.localPosition().z, base.z, 1e-3f);
    EXPECT_NEAR(target.localPosition().y - base.y, c.expectedLift, 1e-3f);
  }
}

TEST_F(Tween_InAScene, ProgressFollowsGameTimeSoTheTimeScaleSpeedsItUpOrStopsIt) {
  struct Case {
    float timeScale;
    int frames;
    float expectedX;  // a linear move from 0 to 1 over 1 s of game time
  };
  // Game time is frames / 60 * time scale: 30 frames at 0.5 make 0.25 s, and 15 frames at 2 make
  // 0.5 s. At scale 0 even 120 frames must not move the object.
  const Case cases[] = {{1.0f, 30, 0.5f}, {0.5f, 30, 0.25f}, {2.0f, 15, 0.5f}, {0.0f, 120, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("time scale " + std::to_string(c.timeScale));
    Scene local;
    // The time scale belongs to the scene's clock, so setting it on the local scene leaves the
    // fixture's scene alone.
    local.clock().timeScale = c.timeScale;
    Transform& target = local.CreateObject("Pad")->transform();
    Tweens::DOLocalMove(target, {1.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear);
    test::TickFrames(local, c.frames);
    EXPECT_NEAR(target.localPosition().x, c.expectedX, 1e-4f);
  }
}

// Move and scale run side by side on one transform, so killing by object ends two tweens, while
// the later kill by transform finds just the jump. Without completing, the object stays where it
// got to; with it, the jump is put on its end and its callback runs during the Kill call.
TEST_F(Tween_InAScene, KillingStopsWhereItIsWithoutCallbackOrLandsAndCallsBackWhenCompleting) {
  int completions = 0;
  Tweens::DOLocalMove(t, {10.0f, 0.0f, 0.0f}, 1.0f).OnComplete([&] { ++completions; });
  Tweens::DOScale(t, 2.0f, 1.0f).OnComplete([&] { ++completions; });
  test::TickFrames(scene, 10);
  glm::vec3 stoppedAt = t.localPosition();
  // Makes sure that the move was under way, or the comparison with stoppedAt below would prove
  // little.
  EXPECT_GT(stoppedAt.x, 0.0f);

  EXPECT_EQ(Tweens::Kill(*good), 2);
  test::TickFrames(scene, 60);
  EXPECT_EQ(t.localPosition(), stoppedAt);
  EXPECT_EQ(completions, 0);

  Tween jump =
      Tweens::DOLocalJump(t, {0.0f, 0.9f, 0.0f}, 5.0f, 1, 0.5f).OnComplete([&] { ++completions; });
  test::TickFrames(scene, 5);
  EXPECT_EQ(Tweens::Kill(t, /*complete=*/true), 1);
  EXPECT_EQ(t.localPosition(), glm::vec3(0.0f, 0.9f, 0.0f));
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(jump.IsActive());
  // The jump has already completed, so this second completing kill must not run the callback
  // again.
  jump.Kill(true);  // a spent handle does nothing
  EXPECT_EQ(completions, 1);
}

TEST_F(Tween_InAScene, ATweenWhoseObjectIsDestroyedEndsSilently) {
  int completions = 0;
  Tween tween = Tweens::DOLocalJump(t, {0, 1, 0}, 5.0f, 1, 0.5f).OnComplete([&] { ++completions; });
  test::TickFrames(scene, 5);
  // The tween is 5 frames into its 30 when its object goes. Dropping it must not count as
  // completing it, and from here on the test asks the handle and the system, not t or good.
  scene.Destroy(good);
  test::TickFrames(scene, 60);  // sanitizers watch for a touch of the deleted transform
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(tween.IsActive());
  EXPECT_EQ(scene.System<TweenSystem>().activeCount(), 0u);
}

// The jump takes the position channel at frame 15, so the move is dropped without its callback.
// The scale ends at frame 30 and the jump at frame 45, which gives the order "scale", "jump".
TEST_F(Tween_InAScene, ALaterTweenOnTheSameChannelReplacesTheEarlierOneFromWhereItGot) {
  std::vector<std::string> completed;
  Tweens::DOLocalMove(t, {4.0f, 0.0f, 0.0f}, 1.0f).OnComplete([&] { completed.push_back("move"); });
  Tweens::DOScale(t, 3.0f, 0.5f).OnComplete([&] { completed.push_back("scale"); });
  test::TickFrames(scene, 15);
  glm::vec3 reached = t.localPosition();
  Tweens::DOLocalJump(t, {0.0f, 0.0f, 2.0f}, 1.0f, 1, 0.5f).OnComplete([&] {
    completed.push_back("jump");
  });
  test::TickFrames(scene, 1);
  // One frame is 1/30 of the jump, and its lift is then about sin(6°) = 0.10. The limit of 0.2
  // leaves room for that and for the small step sideways, but not for a return to the origin.
  EXPECT_LT(glm::length(t.localPosition() - reached), 0.2f) << "no jump back to the first start";
  test::TickFrames(scene, 60);
  EXPECT_EQ(t.localPosition(), glm::vec3(0.0f, 0.0f, 2.0f));
  EXPECT_EQ(t.localScale(), glm::vec3(3.0f)) << "scale is another channel and runs on";
  EXPECT_EQ(completed, (std::vector<std::string>{"scale", "jump"}));
}

TEST_F(Tween_InAScene, ScaleRestartedEveryPhysicsStepEasesTowardItsEnd) {
  // A pad under a resting player restarts its scale tween to 1 at every physics step.
  t.SetLocalScale(glm::vec3(1.2f));
  // Each restart begins at the scale reached so far and covers the first of 18 frames again, so
  // the gap shrinks by a share of itself and never closes at once. Even an even pace leaves 0.2 *
  // (17/18)^60, about 0.006, which is why the final check allows 0.01.
  float previous = 1.2f;
  for (int frame = 0; frame < 60; ++frame) {
    Tweens::DOScale(t, 1.0f, 0.3f);
    scene.Tick(kFrame);
    EXPECT_LE(t.localScale().x, previous + 1e-6f);
    previous = t.localScale().x;
  }
  EXPECT_NEAR(t.localScale().x, 1.0f, 0.01f);
  // Sixty restarts leave one tween: a new one on the same channel takes the place of the old
  // instead of piling up.
  EXPECT_EQ(scene.System<TweenSystem>().activeCount(), 1u);
}

// Starts a tween in its first Update and notes the position in LateUpdate of the same frame, so
// the test can tell whether the tween already moved in the frame that made it. The start value of
// -1 shows up if LateUpdate did not run.
class StartsATweenInUpdate : public Component {
 public:
  glm::vec3 seenAfterStart{-1.0f};
  int frame = 0;
  void Update() override {
    if (++frame == 1) Tweens::DOLocalMove(transform(), {1, 0, 0}, 0.1f).SetEase(Ease::Linear);
  }
  void LateUpdate() override {
    if (frame == 1) seenAfterStart = transform().localPosition();
  }
};

TEST_F(Tween_InAScene, ATweenMadeDuringAFrameStartsMovingInTheNextOne) {
  auto* starter = good->AddComponent<StartsATweenInUpdate>();
  test::TickFrames(scene, 1);  // Start, then Update makes the tween
  EXPECT_EQ(starter->seenAfterStart, glm::vec3(0.0f));
  test::TickFrames(scene, 3);
  // The tween lasts 6 frames, and 3 of them give 0.5. Had it moved in the frame that made it too,
  // x would be 4/6.
  EXPECT_NEAR(t.localPosition().x, 0.5f, 1e-4f);
}

TEST_F(Tween_InAScene, ACallbackMayStartTheNextTweenOfAChain) {
  int hops = 0;
  // The function passes itself on as the callback of the next jump and captures hop and hops by
  // reference, so both must outlive the ticks below. The first landing starts a jump to z = 1, the
  // second one to z = 2, and the third raises hops to 3 and starts nothing. The three jumps take
  // about 18 frames, and 40 leave room to spare.
  std::function<void()> hop = [&] {
    if (++hops < 3)
      Tweens::DOLocalJump(t, {0.0f, 0.0f, static_cast<float>(hops)}, 1.0f, 1, 0.1f).OnComplete(hop);
  };
  Tweens::DOLocalJump(t, {0, 0, 0}, 1.0f, 1, 0.1f).OnComplete(hop);
  test::TickFrames(scene, 40);
  EXPECT_EQ(hops, 3);
  EXPECT_EQ(t.localPosition(), glm::vec3(0.0f, 0.0f, 2.0f));
}

TEST_F(Tween_InAScene, ThePoolGrowsPastItsFirstSizeWithoutLosingRunningTweens) {
  std::vector<GameObject*> goods;
  int completions = 0;
  // No frame runs while the tweens are made, so they are all active together and the last 100 do
  // not fit in the initial capacity.
  const int count = static_cast<int>(TweenSystem::kInitialCapacity) + 100;
  for (int i = 0; i < count; ++i) {
    goods.push_back(scene.CreateObject("Good"));
    Tweens::DOLocalJump(goods.back()->transform(), {0, static_cast<float>(i), 0}, 1.0f, 1, 0.2f)
        .OnComplete([&] { ++completions; });
  }
  test::TickFrames(scene, 12);
  EXPECT_EQ(completions, count);
  // Every object has its own height as its end, so the last one shows that a tween made after the
  // growth kept its own target.
  EXPECT_EQ(goods.back()->transform().localPosition().y, static_cast<float>(count - 1));
}

// Once a busy moment has passed, the few tweens left are spread thinly over a large pool: each
// must still move every frame, land and be killable on its own.
TEST_F(Tween_InAScene, AFewTweensLeftInALargePoolKeepRunning) {
  const int count = static_cast<int>(TweenSystem::kInitialCapacity) * 3;
  std::vector<GameObject*> goods;
  // A counter per object, not a flag, so a callback that ran twice would show as 2.
  std::vector<int> landed(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    goods.push_back(scene.CreateObject("Good"));
    // Objects 0, 37, 74 and so on take 30 frames, the others 3. That leaves about one tween in 37
    // running after the short ones have landed.
    const bool slow = i % 37 == 0;
    // The index is captured by value because i changes with the loop, while landed is captured by
    // reference and outlives the ticks.
    Tweens::DOLocalMove(goods.back()->transform(), {1, 0, 0}, slow ? 0.5f : 0.05f)
        .OnComplete([&landed, i] { ++landed[static_cast<std::size_t>(i)]; });
  }
  // 6 frames are twice what the short tweens need and a fifth of the way for the slow ones, hence
  // the strict bounds of 0 and 1 on x below.
  test::TickFrames(scene, 6);
  std::vector<int> slow;
  for (int i = 0; i < count; ++i) {
    const float x = goods[static_cast<std::size_t>(i)]->transform().localPosition().x;
    if (i % 37 != 0) {
      EXPECT_EQ(landed[static_cast<std::size_t>(i)], 1) << i;
      continue;
    }
    slow.push_back(i);
    EXPECT_GT(x, 0.0f) << i;
    EXPECT_LT(x, 1.0f) << i;
  }
  // slow[1] is used next, and with three entries there is a running tween on either side of the
  // killed one.
  ASSERT_GE(slow.size(), 3u);
  Transform& stopped = goods[static_cast<std::size_t>(slow[1])]->transform();
  EXPECT_EQ(Tweens::Kill(stopped, false), 1);
  const float stoppedAt = stopped.localPosition().x;
  // Together with the first 6 this makes 36 frames, past the 30 that the slow tweens need.
  test::TickFrames(scene, 30);
  for (int i : slow) {
    if (i == slow[1]) {
      EXPECT_EQ(landed[static_cast<std::size_t>(i)], 0);
      EXPECT_EQ(stopped.localPosition().x, stoppedAt);
    } else {
      EXPECT_EQ(landed[static_cast<std::size_t>(i)], 1) << i;
      EXPECT_EQ(goods[static_cast<std::size_t>(i)]->transform().localPosition().x, 1.0f) << i;
    }
  }
  EXPECT_EQ(scene.System<TweenSystem>().activeCount(), 0u);
}

TEST_F(Tween_InAScene, AJumpToAWorldPointUnderAMovedParentLandsOnThatPoint) {
  GameObject* hand = scene.CreateObject("Hand");
  hand->transform().SetPosition({5.0f, 1.0f, 0.0f});
  t.SetParent(&hand->transform());
  // The end is given in world space. With the hand at (5, 1, 0) it is (-3, -1, 3) in the parent's
  // space, so taking the numbers as local would land at (7, 1, 3). The check allows a small error
  // for the conversion.
  Tweens::DOJump(t, {2.0f, 0.0f, 3.0f}, 2.0f, 1, 0.2f);
  test::TickFrames(scene, 12);
  EXPECT_NEAR(glm::length(t.position() - glm::vec3(2.0f, 0.0f, 3.0f)), 0.0f, 1e-5f);
}

TEST_F(Tween_InAScene, BadArgumentsAreMadeSafe) {
  CaptureSink log;
  Tweens::DOLocalJump(t, {1, 0, 0}, 1.0f, 0, 0.0f);  // no jumps, no duration: lands next frame
  test::TickFrames(scene, 1);
  EXPECT_EQ(t.localPosition(), glm::vec3(1, 0, 0));
  // A NaN duration would make progress NaN and spoil the scale. It is reported with the object's
  // name, and the tween lands on its end in the next frame, as with a duration of 0.
  Tweens::DOScale(t, 2.0f, std::numeric_limits<float>::quiet_NaN());
  test::TickFrames(scene, 1);
  EXPECT_EQ(t.localScale(), glm::vec3(2.0f));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "animation: duration NaN on 'Bread'"));
}

TEST(Ease, EveryCurveRunsFromZeroToOne) {
  for (Ease ease : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic,
                    Ease::OutBack}) {
    EXPECT_NEAR(Evaluate(ease, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(Evaluate(ease, 1.0f), 1.0f, 1e-6f);
  }
  // OutQuad is 1 - (1 - x)^2, so one half gives 1 - 0.25 = 0.75. This tells it from InQuad, which
  // has the same ends but gives 0.25.
  EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f) << "OutBack overshoots";
}

}  // namespace
}  // namespace sweetshop
