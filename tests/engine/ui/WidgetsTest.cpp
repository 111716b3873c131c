// Widgets: layout in screen pixels, clicks that need press and release on the same button,
// the topmost-wins rule the joystick relies on, and the renderer's draw list.

#include "engine/EngineComponents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sweetshop {
namespace {

// A fixed step; the tests count frames and do not depend on real time.
constexpr float kFrame = 1.0f / 60.0f;

// The anchor is a fraction of the parent's rectangle, the position a pixel offset from that spot,
// and the pivot the fraction of the widget's own rectangle that is put there. With the default
// pivot the position is the widget's centre.
ScreenRect* AddRect(GameObject& object, glm::vec2 anchor, glm::vec2 position, glm::vec2 size,
                    glm::vec2 pivot = {0.5f, 0.5f}) {
  auto* rect = object.AddComponent<ScreenRect>();
  rect->anchor = anchor;
  rect->anchoredPosition = position;
  rect->width = size.x;
  rect->height = size.y;
  rect->pivot = pivot;
  return rect;
}

void ExpectRect(const Rect& r, glm::vec2 min, glm::vec2 size) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3f);
  EXPECT_NEAR(r.min.y, min.y, 1e-3f);
  EXPECT_NEAR(r.size.x, size.x, 1e-3f);
  EXPECT_NEAR(r.size.y, size.y, 1e-3f);
}

class Widgets_InAScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    Input::SetScreenSize(1280, 720);
  }
  void TearDown() override { Input::Reset(); }

  Scene scene;
  // Initialised from the scene, so it must stay declared after it. It has no ScreenRect, so its
  // children lay out on the whole screen.
  GameObject* canvas = scene.CreateObject("Canvas");

  // A 200x100 button centred at `centre`, counting its clicks.
  Button* MakeButton(const std::string& name, glm::vec2 centre, int* clicks,
                     Transform* parent = nullptr) {
    // Without a parent the button goes under the canvas, where anchor {0, 0} makes the centre a
    // plain screen pixel. The rectangle then reaches 100 px to each side and 50 px up and down.
    GameObject* object = scene.CreateObject(name, parent ? parent : &canvas->transform());
    AddRect(*object, {0, 0}, centre, {200, 100});
    object->AddComponent<Panel>();
    auto* button = object->AddComponent<Button>();
    // The counter's pointer is copied into the handler, so the counter must live as long as the
    // button can still be clicked.
    button->AddListener([clicks] { ++*clicks; });
    return button;
  }
  void Tick() { scene.Tick(kFrame); }
  // Press and Release each run a frame of their own, so a pair of them spans two frames. Tests of
  // a tap within one frame feed both events by hand instead.
  void Press(glm::vec2 p) {
    Input::Feed::PointerDown(p);
    Tick();
  }
  void Release(glm::vec2 p) {
    Input::Feed::PointerUp(p);
    Tick();
  }
};

TEST_F(Widgets_InAScene, RectanglesFollowAnchorPivotParentAndScale) {
  GameObject* panel = scene.CreateObject("Panel", &canvas->transform());
  ScreenRect* outer = AddRect(*panel, {0, 0}, {100, 50}, {400, 200}, {0, 0});
  ExpectRect(outer->WorldRect(), {100, 50}, {400, 200});

  GameObject* corner = scene.CreateObject("Corner", &panel->transform());
  ScreenRect* inner = AddRect(*corner, {1, 1}, {-10, -10}, {40, 20}, {1, 1});
  // The panel's bottom-right corner is (500, 250). The offset moves that to (490, 240), and pivot
  // {1, 1} puts the widget's own bottom-right corner there, so its top-left is (450, 220).
  ExpectRect(inner->WorldRect(), {450, 220}, {40, 20});  // bottom-right, 10 px in

  GameObject* centred = scene.CreateObject("Centred");
  ScreenRect* middle = AddRect(*centred, {0.5f, 0.5f}, {0, 0}, {100, 100});
  EXPECT_EQ(middle->position(), glm::vec2(640, 360))
      << "a top-level rectangle lays out on the screen";

  // Doubling the panel grows it about its pivot (top-left) and carries the child along.
  panel->transform().SetLocalScale({2, 2, 1});
  ExpectRect(outer->WorldRect(), {100, 50}, {800, 400});
  // The scale applies to the child's offset as well as its size: 10 px in becomes 20, and 40x20
  // becomes 80x40. The result is (800, 390).
  ExpectRect(inner->WorldRect(), {100 + 800 - 20 - 80, 50 + 400 - 20 - 40}, {80, 40});

  // SetPosition puts the pivot on a screen point whatever the parent's scale.
  inner->SetPosition({300, 300});
  EXPECT_NEAR(inner->position().x, 300.0f, 1e-3f);
  EXPECT_NEAR(inner->position().y, 300.0f, 1e-3f);
  // The pivot is the bottom-right corner, so the right edge lies at the position that was set.
  EXPECT_NEAR(inner->WorldRect().max().x, 300.0f, 1e-3f);
}

TEST_F(Widgets_InAScene, AButtonClicksInTheFrameOfTheReleaseWhenPressAndReleaseAreInsideIt) {
  int clicks = 0;
  std::uint64_t clickFrame = 0;
  Button* button = MakeButton("Open", {300, 300}, &clicks);
  // A second handler next to the counting one; it notes the frame in which the click is delivered.
  button->AddListener([&] { clickFrame = scene.clock().frameCount; });
  Tick();
  // The button covers x 200 to 400 and y 250 to 350, so this point is inside it.
  Press({310, 290});
  EXPECT_TRUE(button->isPressed());
  Release({390, 340});  // moved, still inside (200x100 around 300,300)
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(clickFrame, scene.clock().frameCount)
      << "handlers run in the frame the release arrives";
  EXPECT_FALSE(button->isPressed());

  Input::Feed::PointerDown({300, 300});
  Input::Feed::PointerUp({300, 300});
  Tick();
  EXPECT_EQ(clicks, 2) << "a tap fed within one frame clicks too";
}

TEST_F(Widgets_InAScene, NoClickWithoutPressAndReleaseOnTheSameLiveButton) {
  struct Case {
    const char* what;
    glm::vec2 press;
    glm::vec2 release;
    // Runs after the press frame and before the release is fed; null leaves the button as it is.
    void (*between)(Button&);
  };
  // The button covers x 200 to 400, so 600 is outside. In the last three rows both points are
  // inside, and only the change while held can stop the click.
  const Case cases[] = {
      {"dragged out before the release", {300, 300}, {600, 300}, nullptr},
      {"pressed outside, released inside", {600, 300}, {300, 300}, nullptr},
      {"made not interactable while held",
       {300, 300},
       {300, 300},
       [](Button& b) { b.interactable = false; }},
      {"disabled while held", {300, 300}, {300, 300}, [](Button& b) { b.SetEnabled(false); }},
      {"its object hidden while held",
       {300, 300},
       {300, 300},
       [](Button& b) { b.gameObject().SetActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets clean input and a scene of its own, so a press or a disabled button from one
    // row cannot decide the next.
    Input::Reset();
    Scene local;
    int clicks = 0;
    GameObject* object = local.CreateObject("Button");
    // No Panel is added here: the button has to react through its rectangle alone.
    AddRect(*object, {0, 0}, {300, 300}, {200, 100});
    auto* button = object->AddComponent<Button>();
    button->AddListener([&] { ++clicks; });
    local.Tick(kFrame);
    Input::Feed::PointerDown(c.press);
    local.Tick(kFrame);
    if (c.between) c.between(*button);
    Input::Feed::PointerUp(c.release);
    local.Tick(kFrame);
    EXPECT_EQ(clicks, 0);
  }
}

TEST_F(Widgets_InAScene, DisabledNotInteractableAndHiddenButtonsNeverClick) {
  int disabledClicks = 0;
  int lockedClicks = 0;
  int hiddenClicks = 0;
  // Three ways to switch a button off: the component disabled, the interactable flag cleared, the
  // whole object inactive. They stand apart so that each press can reach only one of them.
  MakeButton("Disabled", {200, 200}, &disabledClicks)->SetEnabled(false);
  MakeButton("Locked", {500, 200}, &lockedClicks)->interactable = false;
  MakeButton("Hidden", {800, 200}, &hiddenClicks)->gameObject().SetActive(false);
  Tick();
  for (glm::vec2 p : {glm::vec2(200, 200), glm::vec2(500, 200), glm::vec2(800, 200)}) {
    Press(p);
    Release(p);
  }
  // The counters only go up, so a sum of zero means each one is zero.
  EXPECT_EQ(disabledClicks + lockedClicks + hiddenClicks, 0);
  EXPECT_FALSE(Widgets::PointerOverInteractive({500, 200}));
  EXPECT_TRUE(Widgets::IsPointerOverUI({500, 200})) << "a locked button still covers what is below";
  // An inactive object covers nothing, unlike the locked button above.
  EXPECT_FALSE(Widgets::IsPointerOverUI({800, 200}));
}

TEST_F(Widgets_InAScene, OfOverlappingWidgetsTheLaterInHierarchyOrderTakesThePress) {
  int below = 0;
  int above = 0;
  MakeButton("Below", {300, 300}, &below);
  MakeButton("Above", {350, 300}, &above);  // overlaps Below between x 250 and 400
  GameObject* cover = scene.CreateObject("Cover", &canvas->transform());
  // Covers x 650 to 950 and y 150 to 450, clear of both buttons.
  AddRect(*cover, {0, 0}, {800, 300}, {300, 300});
  cover->AddComponent<Panel>();
  Tick();

  // x 320 lies in both buttons, so only the order decides. Further down, 220 lies in Below alone,
  // which shows that Below works where nothing covers it.
  Press({320, 300});
  Release({320, 300});
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  Press({220, 300});
  Release({220, 300});
  EXPECT_EQ(below, 1);

  // A panel drawn on top blocks the buttons under it.
  MakeButton("UnderCover", {800, 300}, &below)->transform().SetSiblingIndex(0);
  // Sibling index 0 puts UnderCover before Cover, so Cover is drawn over it although it was made
  // first. UnderCover shares Below's counter, which therefore has to stay at 1.
  Press({800, 300});
  Release({800, 300});
  EXPECT_EQ(below, 1);
  // A plain panel takes the pointer without being interactive, so the two queries differ here.
  EXPECT_FALSE(Widgets::PointerOverInteractive({800, 300}));
  EXPECT_TRUE(Widgets::IsPointerOverUI({800, 300}));
  EXPECT_TRUE(Widgets::PointerOverInteractive({320, 300}));
  EXPECT_FALSE(Widgets::IsPointerOverUI({1200, 700})) << "open floor: the joystick may take it";
}

// The press goes by draw order (depth first through the hierarchy, an object before what lies
// under it), whatever order the widgets were made in.
TEST_F(Widgets_InAScene, ThePressFollowsDrawOrderNotTheOrderWidgetsWereMadeIn) {
  // Every panel made here is centred on the same point, so hits at (300, 300) are settled by order
  // alone.
  auto panel = [&](const char* name, Transform* parent) {
    GameObject* object = scene.CreateObject(name, parent);
    AddRect(*object, {0, 0}, {300, 300}, {100, 100});
    return object->AddComponent<Panel>();
  };
  // Made first, then put under a later object: drawn after that object.
  Panel* child = panel("Child", &canvas->transform());
  Panel* parent = panel("Parent", &canvas->transform());
  child->transform().SetParent(&parent->transform());
  // The parent covers 250 to 350 on both axes. An offset of 300 from its corner would put the
  // child at 550, away from the tested point; anchoring at the parent's middle with no offset
  // brings it back to (300, 300).
  child->GetComponent<ScreenRect>()->anchor = {0.5f, 0.5f};  // laid out in its parent now
  child->GetComponent<ScreenRect>()->anchoredPosition = {0.0f, 0.0f};
  EXPECT_EQ(Widgets::HitTargetAt({300, 300}), child);
  // Deep under an earlier sibling, against a later sibling's own widget.
  GameObject* early = scene.CreateObject("Early", &canvas->transform());
  early->transform().SetSiblingIndex(0);
  // Early and Inner have no ScreenRect, so Deep is still laid out on the screen and lands on the
  // shared point.
  Panel* deep = panel("Deep", &scene.CreateObject("Inner", &early->transform())->transform());
  // Depth does not count in itself: all of Early's subtree is drawn before Parent and its child.
  EXPECT_EQ(Widgets::HitTargetAt({300, 300}), child);
  parent->transform().SetSiblingIndex(0);  // now Parent, Early (and Deep under it)
  // The order is now Parent, Child, Early, Inner, Deep, which makes Deep the last one drawn.
  EXPECT_EQ(Widgets::HitTargetAt({300, 300}), deep);
  // Two widgets on one object: the later component.
  auto* second = deep->gameObject().AddComponent<Image>();
  // Both widgets use the one ScreenRect on the object, so they cover the same area.
  EXPECT_EQ(Widgets::HitTargetAt({300, 300}), second);
  // A root made before the canvas's last child but moved to the top level: the last root.
  Panel* loose = panel("Loose", &canvas->transform());
  loose->transform().SetSiblingIndex(0);
  // As the canvas's first child Loose is drawn before the others, although it was made last.
  EXPECT_EQ(Widgets::HitTargetAt({300, 300}), second);
  loose->transform().SetParent(nullptr);
  // As a root after Canvas it follows the canvas's entire subtree, including Deep's object.
  EXPECT_EQ(Widgets::HitTargetAt({300, 300}), loose);
}

TEST_F(Widgets_InAScene, APressOnAButtonsLabelOrImageGoesToTheButton) {
  int clicks = 0;
  Button* button = MakeButton("Buy", {300, 300}, &clicks);
  GameObject* icon = scene.CreateObject("Icon", &button->transform());
  // Anchored to the middle of the button's left edge, (200, 300), and moved 30 px in, so the
  // icon's centre is (230, 300).
  AddRect(*icon, {0, 0.5f}, {30, 0}, {40, 40});
  icon->AddComponent<Image>()->sprite = "coin";
  GameObject* label = scene.CreateObject("Price", &button->transform());
  // The label gets no ScreenRect and so takes the area of its parent.
  auto* text = label->AddComponent<Text>();
  text->text = "9999";
  // Makes the text a pointer target in its own right, so the release meets the label first and has
  // to be passed up to the button.
  text->raycastTarget = true;
  Tick();
  Press({230, 300});    // on the icon
  Release({300, 300});  // on the label, which covers the whole button
  // Press and release hit two different children, but both count for the button above them, so
  // this is one click.
  EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets_InAScene, TheDrawListHoldsLiveWidgetsInHierarchyOrderWithTheirCanvas) {
  GameObject* back = scene.CreateObject("Back", &canvas->transform());
  // With no ScreenRect on it or on the canvas, the panel fills the 1280x720 screen.
  auto* backPanel = back->AddComponent<Panel>();
  GameObject* label = scene.CreateObject("Label", &back->transform());
  AddRect(*label, {0, 0}, {10, 10}, {50, 20}, {0, 0});
  auto* text = label->AddComponent<Text>();
  GameObject* off = scene.CreateObject("Off", &back->transform());
  // A disabled widget on an active object; the next one is the reverse, an enabled widget on an
  // object created inactive. Neither may be listed.
  off->AddComponent<Image>()->SetEnabled(false);
  GameObject* hidden = scene.CreateObject("Hidden", &back->transform(), false);
  hidden->AddComponent<Image>();
  int clicks = 0;
  MakeButton("Button", {100, 100}, &clicks);  // its Panel draws, the Button does not

  GameObject* pad = scene.CreateObject("Pad");
  pad->transform().SetPosition({2, 0, 3});
  auto* world = pad->AddComponent<WorldCanvas>();
  world->width = 200;
  world->height = 100;
  // 200x100 pixels at 0.01 units each make a canvas 2 units wide and 1 high.
  world->unitsPerPixel = 0.01f;
  GameObject* price = scene.CreateObject("Price", &pad->transform());
  auto* priceText = price->AddComponent<Text>();

  std::vector<WidgetDraw> list;
  // No frame has run in this test: the list comes from the scene as it stands, without waiting for
  // a Tick.
  Widgets::CollectDrawList(scene, list);
  // An assertion and not an expectation, because the lines below index the list. The four are
  // Back's panel, the label, the button's panel and the price.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].widget, backPanel);
  ExpectRect(list[0].rect, {0, 0}, {1280, 720});
  EXPECT_EQ(list[1].widget, text);
  ExpectRect(list[1].rect, {10, 10}, {50, 20});
  EXPECT_EQ(list[2].widget->name(), "Button");
  EXPECT_EQ(list[3].widget, priceText);
  EXPECT_EQ(list[3].canvas, world);
  // The rectangle is in the world canvas's own pixels, not the screen's, so a text without a
  // ScreenRect gets the full 200x100.
  ExpectRect(list[3].rect, {0, 0}, {200, 100});
  // A null canvas marks a widget laid out on the screen.
  EXPECT_EQ(list[0].canvas, nullptr);

  // Canvas pixels land on the canvas plane around the object.
  glm::vec3 centre = world->CanvasToWorld({100, 50});
  glm::vec3 topLeft = world->CanvasToWorld({0, 0});
  EXPECT_NEAR(glm::length(centre - glm::vec3(2, 0, 3)), 0.0f, 1e-5f);
  // The centre pixel (100, 50) is the object's position, (2, 0, 3). Going 100 px left is 1 unit
  // and 50 px up is 0.5, which gives (1, 0.5, 3); canvas y runs down while world y runs up.
  EXPECT_NEAR(glm::length(topLeft - glm::vec3(1, 0.5f, 3)), 0.0f, 1e-5f);
}

TEST_F(Widgets_InAScene, AHandlerMayRemoveHandlersOrDestroyItsButtonDuringTheClick) {
  int clicks = 0;
  Button* button = MakeButton("Once", {300, 300}, &clicks);
  // The button is captured by pointer and the scene by reference, so the handler can still use
  // both after it has removed itself from the list in its first statement. Its own closure must
  // survive until it returns.
  button->AddListener([&scene = scene, button] {
    button->RemoveAllListeners();
    scene.Destroy(&button->gameObject());
  });
  button->AddListener([&] { ++clicks; });  // present when the click began: runs
  Tick();
  Press({300, 300});
  Release({300, 300});
  // MakeButton's counter ran before the removing handler and the last one after it, so one click
  // gives 2.
  EXPECT_EQ(clicks, 2);
  Press({300, 300});
  Release({300, 300});
  // The button is gone by now, so a press at the same place reaches no handler.
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace sweetshop
