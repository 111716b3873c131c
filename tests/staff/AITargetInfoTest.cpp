// Work targets: delivery and source places drawn among the active ones, and their messages.

#include "staff/AITargetInfo.h"

#include "staff/StaffTestWorld.h"

#include <gtest/gtest.h>

#include <set>

namespace sweetshop {
namespace {

using AITargetInfo_InAShop = test::StaffWorld;

// An object created inactive has not woken its component, so the field is still empty; Info()
// fills it in on demand. The second target is read through the field itself, which must be set
// without anyone calling Info().
TEST_F(AITargetInfo_InAShop, TheTransformFillsInItsOwnObjectEvenWhenReadBeforeItsCreation) {
  GameObject* target = scene.CreateObject("Target", nullptr, false);
  auto* holder = target->AddComponent<AITargetTransform>();
  EXPECT_FALSE(holder->aITargetTransformInfo.aiTarget);
  EXPECT_EQ(holder->Info().aiTarget.Get(), target) << "a station may read it first";
  GameObject* other = AddTarget("Other", {}, ItemType::Bread);
  EXPECT_EQ(other->GetComponent<AITargetTransform>()->aITargetTransformInfo.aiTarget.Get(), other);
}

TEST_F(AITargetInfo_InAShop, NextTargetIsDrawnOnlyAmongPlacesActiveInTheScene) {
  CaptureSink log;
  GameObject* closedRoom = AddPlace("ClosedRoom", {}, false);
  // Its own active flag is on but its parent is off, so it is not active in the scene and must not
  // be drawn.
  GameObject* hidden = scene.CreateObject("HiddenShelf", &closedRoom->transform());
  GameObject* open = AddPlace("OpenShelf", {});
  GameObject* off = AddPlace("OffShelf", {}, false);
  AITargetInfo info;
  info.nextTargetList = {hidden, open, off};
  // Thirty draws in a row must give the one open shelf; a single draw could hit it by luck even if
  // the others were eligible.
  for (int i = 0; i < 30; ++i) ASSERT_EQ(info.GetNextTarget(), open);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "下一个节点"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "OpenShelf"));
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(AITargetInfo_InAShop, NextTargetDrawsAmongEveryActivePlace) {
  std::vector<GameObject*> shelves{AddPlace("A", {}), AddPlace("B", {}), AddPlace("C", {})};
  AITargetInfo info;
  for (GameObject* s : shelves) info.nextTargetList.emplace_back(s);
  std::set<GameObject*> drawn;
  // If the draw is even, the chance that 60 draws miss a given shelf is (2/3)^60, below one in ten
  // billion, so this does not fail by chance.
  for (int i = 0; i < 60; ++i) drawn.insert(info.GetNextTarget());
  EXPECT_EQ(drawn.size(), 3u);
}

struct NoneCase {
  const char* name;
  bool next;   // GetNextTarget, else GetPreTarget
  bool empty;  // an empty list, else one of inactive places only
  const char* error;
};

class AITargetInfo_WithoutPlace : public test::StaffWorld,
                                  public ::testing::WithParamInterface<NoneCase> {};

TEST_P(AITargetInfo_WithoutPlace, GivesNoneAndLogsTheError) {
  const NoneCase c = GetParam();
  CaptureSink log;
  AITargetInfo info;
  // An empty case leaves both lists untouched. Otherwise two inactive places go into the list that
  // the tested call reads.
  if (!c.empty) {
    std::vector<Ref<GameObject>> places{AddPlace("Off1", {}, false), AddPlace("Off2", {}, false)};
    (c.next ? info.nextTargetList : info.preTargetList) = places;
  }
  EXPECT_EQ(c.next ? info.GetNextTarget() : info.GetPreTarget(), nullptr) << c.name;
  EXPECT_TRUE(log.Contains(LogLevel::Error, c.error)) << c.name;
  // Exactly one error, so a failed draw neither stays silent nor reports twice.
  EXPECT_EQ(log.Count(LogLevel::Error), 1) << c.name;
}

// An empty list gives an error naming the missing side, while a list of inactive places gives the
// same message for both sides.
INSTANTIATE_TEST_SUITE_P(
    Lists, AITargetInfo_WithoutPlace,
    ::testing::Values(NoneCase{"next, empty", true, true, "AITarget missing nextTarget"},
                      NoneCase{"next, inactive", true, false, "未查到激活状态的节点"},
                      NoneCase{"pre, empty", false, true, "AITarget missing preTarget"},
                      NoneCase{"pre, inactive", false, false, "未查到激活状态的节点"}));

// The source side is looser than the delivery side: an oven switched on inside a closed room is
// still returned, whereas GetNextTarget() passes over such a place. It also writes no info message
// on success.
TEST_F(AITargetInfo_InAShop, PreTargetCountsAPlaceByItsOwnFlagAndLogsNothingOnSuccess) {
  CaptureSink log;
  GameObject* closedRoom = AddPlace("ClosedRoom", {}, false);
  GameObject* oven = scene.CreateObject("Oven", &closedRoom->transform());
  AITargetInfo info;
  info.preTargetList = {oven};
  EXPECT_EQ(info.GetPreTarget(), oven) << "its parents are not looked at";
  EXPECT_TRUE(log.entries().empty());
}

}  // namespace
}  // namespace sweetshop
