/*
 * Fills a scene with a fixed shop of primitive shapes and widgets, placed by constants and loop
 * indices without random numbers. BuildSampleShop makes one Builder and hands it to the helpers
 * for people, bubbles, pads and stacks; the Builder creates the objects and keeps the tallies that
 * are returned. One goods budget is passed by reference from stack to stack, so build order
 * decides who gets goods first: cabinets, ovens, tables, the player, then spare racks.
 */
#include "samples/SampleShop.h"

#include "engine/animation/Animator.h"
#include "engine/animation/MeshRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sweetshop::desktop {

namespace {

// Turns an sRGB colour as written in hex into linear light, leaving alpha as it is. A channel of
// 0x80 is 0.502 and comes out near 0.216.
glm::vec4 Hex(std::uint32_t rgb, float alpha = 1.0f) {
  // Keeps just the lowest byte, so the caller can shift without masking: 0xffb020 >> 8 is 0xffb0,
  // and 0xb0 is used.
  auto channel = [](std::uint32_t v) {
    float c = static_cast<float>(v & 0xFF) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  };
  return {channel(rgb >> 16), channel(rgb >> 8), channel(rgb), alpha};
}

// Wraps the scene so that the tallies stay right: a MeshRenderer has to be added through Mesh and
// a counted widget through Widget. Components added directly to an object, such as the canvases
// and the Button, are not in the counts. It holds a reference, so the scene must outlive it.
class Builder {
 public:
  explicit Builder(Scene& scene) : scene_(scene) {}

  // The position is relative to the parent; without a parent it is a place in the scene itself.
  GameObject* Object(const std::string& name, glm::vec3 position, Transform* parent = nullptr) {
    GameObject* object = scene_.CreateObject(name, parent);
    object->transform().SetLocalPosition(position);
    return object;
  }
  // Puts the shape on the object itself. `center` shifts the shape against the object's origin,
  // which can then stay on the floor: a box 1.1 high with center y 0.55 reaches from 0 to 1.1.
  MeshRenderer* Mesh(GameObject* object, PrimitiveType shape, glm::vec3 size, glm::vec4 color,
                     glm::vec3 center = glm::vec3(0.0f)) {
    auto* mesh = object->AddComponent<MeshRenderer>();
    mesh->primitive = shape;
    mesh->size = size;
    mesh->color = color;
    mesh->center = center;
    ++counts.meshRenderers;
    return mesh;
  }
  // Unlike Mesh, makes a child object of its own, so one parent can carry many shapes and move
  // them together.
  GameObject* Part(const std::string& name, Transform* parent, PrimitiveType shape, glm::vec3 at,
                   glm::vec3 size, glm::vec4 color) {
    GameObject* object = Object(name, at, parent);
    Mesh(object, shape, size, color);
    return object;
  }
  // `anchor` is a fraction of the parent's area, `position` an offset in pixels from there, and
  // `pivot` the point of the rectangle that lands on it. The default pivot places it by its
  // middle.
  ScreenRect* Rect(GameObject* object, glm::vec2 anchor, glm::vec2 position, glm::vec2 size,
                   glm::vec2 pivot = {0.5f, 0.5f}) {
    auto* rect = object->AddComponent<ScreenRect>();
    rect->anchor = anchor;
    rect->anchoredPosition = position;
    rect->width = size.x;
    rect->height = size.y;
    rect->pivot = pivot;
    return rect;
  }
  template <typename W>
  W* Widget(GameObject* object) {
    // Adds no ScreenRect; the callers give the object one with Rect first.
    ++counts.widgets;
    return object->AddComponent<W>();
  }
  Text* Label(Transform* parent, const std::string& text, glm::vec2 anchor, glm::vec2 position,
              glm::vec2 size, float fontSize, glm::vec4 color,
              TextAlignment alignment = TextAlignment::Center) {
    GameObject* object = Object("Label", glm::vec3(0.0f), parent);
    Rect(object, anchor, position, size);
    auto* label = Widget<Text>(object);
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = alignment;
    return label;
  }
  Image* Picture(Transform* parent, const std::string& sprite, glm::vec2 anchor, glm::vec2 position,
                 glm::vec2 size, glm::vec4 color = glm::vec4(1.0f)) {
    GameObject* object = Object(sprite.empty() ? "Image" : sprite, glm::vec3(0.0f), parent);
    Rect(object, anchor, position, size);
    auto* image = Widget<Image>(object);
    image->sprite = sprite;
    image->color = color;
    return image;
  }

  SampleShopCounts counts;

 private:
  Scene& scene_;
};

// A stack of goods: `count` boxes 0.45 apart, as the carry stacks pile them.
void Stack(Builder& b, Transform* parent, glm::vec3 at, int count, glm::vec4 color, int& budget) {
  // The pile object is made even when the budget is used up, and then stays empty.
  GameObject* pile = b.Object("Pile", at, parent);
  // Stops at the count or when the budget runs out, whichever is first: a count of 10 with 4 left
  // places 4. Centres rise by 0.32 and boxes are 0.28 high, which leaves gaps of 0.04.
  for (int i = 0; i < count && budget > 0; ++i, --budget) {
    b.Part("Good", &pile->transform(), PrimitiveType::Box,
           {0.0f, 0.15f + 0.32f * static_cast<float>(i), 0.0f}, {0.5f, 0.28f, 0.4f}, color);
    ++b.counts.goods;
  }
}

GameObject* Character(Builder& b, const std::string& name, glm::vec3 at, float yaw, glm::vec4 body,
                      glm::vec4 head, bool moving, const std::string& controller) {
  // The root stands on the floor and the shapes are its children, so turning or moving it takes
  // them all along. The head reaches from 1.375 to 1.925 and dips slightly into the body, whose
  // top is at 1.4.
  GameObject* root = b.Object(name, at);
  root->transform().SetLocalEulerAngles({0.0f, yaw, 0.0f});
  auto* animator = root->AddComponent<Animator>();
  animator->controller = controller;
  animator->SetBool("Move", moving);
  b.Part("Body", &root->transform(), PrimitiveType::Capsule, {0.0f, 0.75f, 0.0f},
         {0.7f, 1.3f, 0.7f}, body);
  b.Part("Head", &root->transform(), PrimitiveType::Sphere, {0.0f, 1.65f, 0.0f},
         {0.55f, 0.55f, 0.55f}, head);
  // Set forward on +Z, so the yaw of an otherwise round figure can be seen.
  b.Part("Nose", &root->transform(), PrimitiveType::Sphere, {0.0f, 1.62f, 0.27f},
         {0.12f, 0.12f, 0.12f}, Hex(0xe0a080));
  return root;
}

// A bubble over a customer's head: faces the camera, shows the wished good and how many.
void Bubble(Builder& b, GameObject* customer, const std::string& sprite, int wanted) {
  // A child of the customer, so it goes where the customer goes; 2.55 is clear of the head, which
  // ends at 1.925.
  GameObject* canvasObject = b.Object("PopPanel", {0.0f, 2.55f, 0.0f}, &customer->transform());
  auto* canvas = canvasObject->AddComponent<WorldCanvas>();
  canvas->width = 140.0f;
  canvas->height = 90.0f;
  // Turns canvas pixels into world units: 140 by 90 pixels become 1.4 by 0.9.
  canvas->unitsPerPixel = 0.01f;
  // Customers stand at different yaws and the canvas would turn with them; this keeps the bubble
  // readable.
  canvas->faceCamera = true;
  GameObject* back = b.Object("Back", glm::vec3(0.0f), &canvasObject->transform());
  b.Rect(back, {0.5f, 0.5f}, {0.0f, 0.0f}, {130.0f, 80.0f});
  b.Widget<Panel>(back)->color = Hex(0xffffff, 0.95f);
  b.Picture(&back->transform(), sprite, {0.3f, 0.5f}, {0.0f, 0.0f}, {60.0f, 60.0f});
  b.Label(&back->transform(), std::to_string(wanted), {0.72f, 0.5f}, {0.0f, 0.0f}, {60.0f, 60.0f},
          44.0f, Hex(0x333333));
}

// Builds a slab on the floor with a canvas lying on it. The slab ends at 0.06 and the canvas is at
// 0.08, and this small gap keeps the two surfaces from flickering through each other. The canvas
// is 2.0 units wide, inside the slab's 2.2.
void Pad(Builder& b, glm::vec3 at, const std::string& price, const std::string& sprite) {
  GameObject* pad = b.Object("Area", at);
  b.Mesh(pad, PrimitiveType::Box, {2.2f, 0.06f, 2.2f}, Hex(0x2f81f7, 0.85f), {0.0f, 0.03f, 0.0f})
      ->castShadows = false;
  GameObject* canvasObject = b.Object("MoneyText", {0.0f, 0.08f, 0.0f}, &pad->transform());
  canvasObject->transform().SetLocalEulerAngles(
      {90.0f, 0.0f, 0.0f});  // lying on the floor, top to +Z
  auto* canvas = canvasObject->AddComponent<WorldCanvas>();
  canvas->width = 200.0f;
  canvas->height = 200.0f;
  canvas->unitsPerPixel = 0.01f;
  GameObject* frame = b.Object("Frame", glm::vec3(0.0f), &canvasObject->transform());
  b.Rect(frame, {0.5f, 0.5f}, {0.0f, 0.0f}, {190.0f, 190.0f});
  b.Widget<Image>(frame)->sprite = "Ring";
  // At 200 pixels high, the anchors 0.32 and 0.72 put the centres at 64 and 144. The icon covers
  // 24 to 104 and the price 114 to 174, so they do not overlap.
  b.Picture(&canvasObject->transform(), sprite, {0.5f, 0.32f}, {0.0f, 0.0f}, {80.0f, 80.0f});
  b.Label(&canvasObject->transform(), price, {0.5f, 0.72f}, {0.0f, 0.0f}, {180.0f, 60.0f}, 48.0f,
          Hex(0xffffff));
}

}  // namespace

SampleShopCounts BuildSampleShop(Scene& scene, const SampleShopOptions& options) {
  Builder b(scene);
  // Counts down through the Stack calls. Of the default 300, the cabinets take 24, the ovens 60,
  // the tables 6 and the player 4; the other 206 fill 34 racks of 6 and one of 2. The rack loop
  // ends because a stack places at least one good while any are left.
  int budget = std::max(options.goods, 0);

  // Camera: above and behind the shop, looking down at a fixed angle.
  GameObject* cameraObject = b.Object("Main Camera", {0.0f, 15.0f, -11.0f});
  cameraObject->SetTag("MainCamera");
  // Needs the position set above, since the direction is worked out from it: 15 down over 12.5
  // forward, about 50 degrees.
  cameraObject->transform().LookAt({0.0f, 0.0f, 1.5f});
  auto* camera = cameraObject->AddComponent<Camera>();
  camera->fieldOfView = 45.0f;
  camera->backgroundColor = Hex(0xbfe3f2);

  // Walls and the shop window.
  GameObject* walls = b.Object("Walls", glm::vec3(0.0f));
  b.Part("Back", &walls->transform(), PrimitiveType::Box, {0.0f, 1.5f, 9.0f}, {22.0f, 3.0f, 0.4f},
         Hex(0xf3d9c6));
  b.Part("Left", &walls->transform(), PrimitiveType::Box, {-11.0f, 1.5f, 2.0f}, {0.4f, 3.0f, 14.0f},
         Hex(0xf0cdb5));
  b.Part("Right", &walls->transform(), PrimitiveType::Box, {11.0f, 1.5f, 2.0f}, {0.4f, 3.0f, 14.0f},
         Hex(0xf0cdb5));
  // Pieces 3.0 wide at steps of 3.5 leave gaps of 0.5; their centres run from -8.75 to 8.75.
  for (int i = 0; i < 6; ++i)
    b.Part("Trim", &walls->transform(), PrimitiveType::Box,
           {-8.75f + 3.5f * static_cast<float>(i), 3.1f, 8.75f}, {3.0f, 0.25f, 0.2f},
           i % 2 == 0 ? Hex(0xff8fab) : Hex(0xffffff));

  // Counter with till and money pile.
  GameObject* counter = b.Object("Counter_01", {-5.5f, 0.0f, 0.5f});
  b.Mesh(counter, PrimitiveType::Box, {3.0f, 1.1f, 1.2f}, Hex(0xa0673a), {0.0f, 0.55f, 0.0f});
  b.Part("Top", &counter->transform(), PrimitiveType::Box, {0.0f, 1.15f, 0.0f}, {3.2f, 0.1f, 1.35f},
         Hex(0xf5efe6));
  b.Part("Till", &counter->transform(), PrimitiveType::Box, {0.6f, 1.45f, 0.0f}, {0.8f, 0.5f, 0.6f},
         Hex(0x4a5560));
  b.Part("Screen", &counter->transform(), PrimitiveType::Box, {0.6f, 1.85f, -0.1f},
         {0.6f, 0.35f, 0.08f}, Hex(0x7fe0c9));
  // Stands beside the counter as an object of its own, so moving the counter leaves it behind. Its
  // 24 notes are plain parts and use none of the goods budget.
  GameObject* money = b.Object("AllMoney", {-5.5f + 2.3f, 0.0f, 1.6f});
  // Each layer is four columns by two rows. Note 5 gives column 1 and row 1, so x 0.36 and z
  // -0.66; the row needs the whole quotient, not 1.25.
  for (int layer = 0; layer < 3; ++layer)
    for (int n = 0; n < 8; ++n)
      b.Part("Money", &money->transform(), PrimitiveType::Box,
             {0.36f * static_cast<float>(n % 4), 0.05f + 0.1f * static_cast<float>(layer),
              -0.66f * static_cast<float>(std::div(n, 4).quot)},
             {0.32f, 0.08f, 0.6f}, Hex(0x3fae6a));

  // Display cabinets with glass fronts, ovens, all carrying goods.
  const glm::vec4 goodColors[] = {Hex(0xe0a050), Hex(0xf7c6d0), Hex(0x9be3c6), Hex(0xffd36b)};
  for (int i = 0; i < 3; ++i) {
    GameObject* cabinet = b.Object("SalesCabinets" + std::to_string(i + 1),
                                   {-1.0f + 3.2f * static_cast<float>(i), 0.0f, 6.5f});
    b.Mesh(cabinet, PrimitiveType::Box, {2.6f, 1.0f, 1.4f}, Hex(0xffffff), {0.0f, 0.5f, 0.0f});
    // The low alpha lets the goods show through. The glass covers heights 1.0 to 1.7 and a stack
    // of two ends at 1.61, so it fits inside; a third box would stick out.
    b.Part("Glass", &cabinet->transform(), PrimitiveType::Box, {0.0f, 1.35f, 0.0f},
           {2.5f, 0.7f, 1.3f}, Hex(0xcdeffd, 0.35f));
    for (int s = 0; s < 4; ++s)
      Stack(b, &cabinet->transform(), {-0.9f + 0.6f * static_cast<float>(s), 1.0f, 0.0f}, 2,
            goodColors[i], budget);
  }
  for (int i = 0; i < 2; ++i) {
    GameObject* oven = b.Object("Machine" + std::to_string(i + 1),
                                {8.0f, 0.0f, 5.5f - 4.0f * static_cast<float>(i)});
    b.Mesh(oven, PrimitiveType::Box, {1.8f, 1.6f, 1.6f}, Hex(0xd0d6de), {0.0f, 0.8f, 0.0f});
    // The oven's side is at -0.9, so the door stands out from it by 0.035 and is not buried in the
    // wall.
    b.Part("Door", &oven->transform(), PrimitiveType::Box, {-0.91f, 0.8f, 0.0f},
           {0.05f, 0.9f, 1.1f}, Hex(0x3a4656));
    b.Part("Light", &oven->transform(), PrimitiveType::Sphere, {-0.93f, 0.8f, 0.0f},
           {0.1f, 0.5f, 0.5f}, Hex(0xffb347));
    b.Part("Chimney", &oven->transform(), PrimitiveType::Cylinder, {0.4f, 1.9f, 0.4f},
           {0.35f, 0.6f, 0.35f}, Hex(0xe5484d));
    // The stacks stand on the floor in front of the door. Oven 1 with stack 2 picks colour 3, the
    // last in the array.
    for (int s = 0; s < 3; ++s)
      Stack(b, &oven->transform(), {-1.6f, 0.0f, -0.6f + 0.6f * static_cast<float>(s)}, 10,
            goodColors[(i + s) % 4], budget);
  }

  // Tables with chairs.
  for (int i = 0; i < 3; ++i) {
    GameObject* table = b.Object("Table" + std::to_string(i + 1),
                                 {-6.5f + 3.8f * static_cast<float>(i), 0.0f, -3.5f});
    b.Mesh(table, PrimitiveType::Cylinder, {1.6f, 0.08f, 1.6f}, Hex(0xb9783f), {0.0f, 0.8f, 0.0f});
    b.Part("Leg", &table->transform(), PrimitiveType::Cylinder, {0.0f, 0.4f, 0.0f},
           {0.18f, 0.8f, 0.18f}, Hex(0x8a5a2b));
    for (int c = 0; c < 2; ++c)
      b.Part("Chair", &table->transform(), PrimitiveType::Cylinder,
             {c == 0 ? -1.2f : 1.2f, 0.25f, 0.0f}, {0.6f, 0.5f, 0.6f}, Hex(0xff8fab));
    // 0.84 is the upper face of the table top, which is 0.08 thick around a centre at 0.8.
    Stack(b, &table->transform(), {0.0f, 0.84f, 0.0f}, 2, goodColors[3], budget);
  }

  // Purchase pads with prices lying on the floor, and an arrow over the first.
  Pad(b, {3.5f, 0.0f, -5.5f}, "250", "Money");
  Pad(b, {7.0f, 0.0f, -5.5f}, "12.5K", "Ads");
  GameObject* arrow = b.Object("Arrow", {3.5f, 2.2f, -5.5f});
  b.Mesh(arrow, PrimitiveType::Cone, {0.7f, 0.9f, 0.7f}, Hex(0xff9800))->center = {0.0f, 0.0f,
                                                                                   0.0f};
  // Half a turn about X puts the cone upside down, over the pad below it.
  arrow->transform().SetLocalEulerAngles({180.0f, 0.0f, 0.0f});

  // People: the player carrying goods, customers walking and waiting.
  GameObject* player = Character(b, "Player", {1.0f, 0.0f, -1.0f}, 30.0f, Hex(0xff6f61),
                                 Hex(0xf2c9a0), true, "Player");
  player->SetTag("Player");
  // Character has just added the Animator, so this lookup finds one.
  player->GetComponent<Animator>()->SetFloat("Move Type", 3.0f);
  // As a child of the player the stack shares the yaw of 30 degrees and stays in front of the
  // body.
  Stack(b, &player->transform(), {0.0f, 0.9f, 0.55f}, 4, goodColors[0], budget);
  const char* wishes[] = {"Bread",   "IceCream", "Macaron",   "Cake",
                          "Pudding", "Donut",    "Croissant", "PinkCake"};
  const std::uint32_t shirts[] = {0x2f81f7, 0x8957e5, 0x3fb950, 0xf0a04b,
                                  0x26a69a, 0xec407a, 0x5c6bc0, 0x8d6e63};
  // Rows are eight long: customer 9 gets x -5.8 and z 0. Shirts and wishes repeat after eight
  // through the same modulo, which also keeps their array indices in range.
  for (int i = 0; i < options.customers; ++i) {
    float x = -8.0f + 2.2f * static_cast<float>(i % 8);
    float z = i < 8 ? 3.6f : 0.0f;
    GameObject* customer =
        Character(b, "Customer", {x, 0.0f, z}, 180.0f - 20.0f * static_cast<float>(i),
                  Hex(shirts[i % 8]), Hex(0xf2c9a0), i % 2 == 0, "Customer");
    customer->SetTag("Customer");
    // The wanted number runs 1, 4, 2, 5, 3 and then starts over, so it stays within 1 to 5.
    Bubble(b, customer, wishes[i % 8], 1 + (i * 3) % 5);
  }

  // Potted plants along the side walls.
  for (int i = 0; i < options.plants; ++i) {
    // Even numbers go left and odd ones right, and a pair shares its depth: plant 5 stands on the
    // right at z -3.3.
    const float side = i % 2 == 0 ? -10.3f : 10.3f;
    GameObject* plant =
        b.Object("Plant", {side, 0.0f, -4.5f + 0.6f * static_cast<float>(std::div(i, 2).quot)});
    b.Mesh(plant, PrimitiveType::Cylinder, {0.5f, 0.5f, 0.5f}, Hex(0xc8693a), {0.0f, 0.25f, 0.0f});
    b.Part("Leaves", &plant->transform(), PrimitiveType::Sphere, {0.0f, 0.8f, 0.0f},
           {0.8f, 0.8f, 0.8f}, i % 3 == 0 ? Hex(0x4caf50) : Hex(0x66bb6a));
  }

  // Fill up the goods budget on spare racks along the back wall.
  for (int rack = 0; budget > 0; ++rack)
    Stack(b, nullptr,
          {-9.8f + 0.7f * static_cast<float>(rack % 28), 0.0f,
           8.3f - 0.8f * static_cast<float>(std::div(rack, 28).quot)},
          6, goodColors[rack % 4], budget);

  // Screen layer: money label, upgrade button, joystick.
  GameObject* hud = b.Object("Canvas", glm::vec3(0.0f));
  // The Canvas object gets no component here and just groups the screen layer; each rectangle
  // below it carries its own anchor.
  GameObject* moneyBox = b.Object("MoneyPanel", glm::vec3(0.0f), &hud->transform());
  // With anchor and pivot on the same corner, the offset is a margin of 24 pixels from that corner
  // at any screen size.
  b.Rect(moneyBox, {0.0f, 0.0f}, {24.0f, 24.0f}, {240.0f, 64.0f}, {0.0f, 0.0f});
  b.Widget<Panel>(moneyBox)->color = Hex(0x000000, 0.45f);
  // The coin covers x 14 to 62 and the label 70 to 230, inside a panel 240 wide.
  b.Picture(&moneyBox->transform(), "Coin", {0.0f, 0.5f}, {38.0f, 0.0f}, {48.0f, 48.0f});
  b.Label(&moneyBox->transform(), "12345", {0.0f, 0.5f}, {150.0f, 0.0f}, {160.0f, 56.0f}, 36.0f,
          Hex(0xffffff), TextAlignment::Left);
  GameObject* upgrade = b.Object("Opend", glm::vec3(0.0f), &hud->transform());
  // The opposite corner needs negative offsets to move the button inwards by the same 24 pixels.
  b.Rect(upgrade, {1.0f, 1.0f}, {-24.0f, -24.0f}, {120.0f, 120.0f}, {1.0f, 1.0f});
  b.Widget<Image>(upgrade)->color = Hex(0xffb020);
  // Added directly, so it does not count as a widget; the Image on the same object does.
  upgrade->AddComponent<Button>();
  b.Picture(&upgrade->transform(), "Plus", {0.5f, 0.4f}, {0.0f, 0.0f}, {64.0f, 64.0f});
  b.Label(&upgrade->transform(), "Upgrade", {0.5f, 0.82f}, {0.0f, 0.0f}, {110.0f, 30.0f}, 22.0f,
          Hex(0x402000));
  GameObject* tip = b.Object("Tip", glm::vec3(0.0f), &hud->transform());
  b.Rect(tip, {0.5f, 0.0f}, {0.0f, 24.0f}, {460.0f, 52.0f}, {0.5f, 0.0f});
  b.Widget<Panel>(tip)->color = Hex(0xffffff, 0.85f);
  b.Label(&tip->transform(), "Bake bread, sell it — 玩家进入", {0.5f, 0.5f}, {0.0f, 0.0f},
          {440.0f, 48.0f}, 26.0f, Hex(0x603010));
  GameObject* progress = b.Object("Progress", glm::vec3(0.0f), &hud->transform());
  b.Rect(progress, {0.5f, 0.0f}, {0.0f, 90.0f}, {300.0f, 18.0f}, {0.5f, 0.0f});
  b.Widget<Image>(progress)->sprite = "Bar";
  progress->GetComponent<Image>()->color = Hex(0x000000, 0.3f);
  // Has the size of its dark track and lies centred on it, so the filled share lines up: 0.62 of
  // 300 is 186 pixels.
  auto* fill = b.Picture(&progress->transform(), "Bar", {0.5f, 0.5f}, {0.0f, 0.0f}, {300.0f, 18.0f},
                         Hex(0x3fb950));
  fill->fillMethod = FillMethod::Horizontal;
  fill->fillAmount = 0.62f;
  auto* radial = b.Picture(&hud->transform(), "Circle", {1.0f, 0.0f}, {-60.0f, 60.0f},
                           {72.0f, 72.0f}, Hex(0x2f81f7));
  radial->fillMethod = FillMethod::Radial360;
  // 0.7 of a full circle is 252 degrees.
  radial->fillAmount = 0.7f;
  if (options.showJoystick) {
    GameObject* stick = b.Object("Joystick", glm::vec3(0.0f), &hud->transform());
    b.Rect(stick, {0.0f, 1.0f}, {180.0f, -180.0f}, {220.0f, 220.0f});
    b.Widget<Image>(stick)->sprite = "JoystickBase";
    // The knob is off the middle of its base, so the stick looks pushed.
    b.Picture(&stick->transform(), "JoystickKnob", {0.5f, 0.5f}, {45.0f, -30.0f}, {96.0f, 96.0f});
  }
  // Parts that must appear without the icon row have to be built above this return.
  if (!options.showIconRow) return b.counts;
  // A row of goods icons, as the upgrade panel's item tab shows them.
  const char* icons[] = {
      "Bread",   "StrawberryBread", "Croissant", "Croffle", "IceCream", "Cake", "PinkCake",
      "Macaron", "SpecialMacaron",  "Pudding",   "Donut",   "Trash",    "Lock", "Happy",
      "Staff",   "Robot",           "Counter",   "Table",   "Machine",  "Star", "Heart"};
  GameObject* shelf = b.Object("Icons", glm::vec3(0.0f), &hud->transform());
  // Room for seven by three cells of 44 pixels, which the 21 icons fill exactly; a longer list
  // needs a taller shelf.
  b.Rect(shelf, {1.0f, 0.0f}, {-130.0f, 24.0f}, {44.0f * 7.0f, 44.0f * 3.0f}, {1.0f, 0.0f});
  // Holds the centre of the next icon, so it starts half a cell in from both edges.
  glm::vec2 cell(22.0f, 22.0f);
  for (const char* icon : icons) {
    b.Picture(&shelf->transform(), icon, {0.0f, 0.0f}, cell, {40.0f, 40.0f});
    cell.x += 44.0f;
    // The seventh icon sits at x 286; the next step gives 330, past the width of 308, so x returns
    // to 22 and y goes on by 44.
    if (cell.x > 44.0f * 7.0f) cell = {22.0f, cell.y + 44.0f};  // seven to a row
  }
  return b.counts;
}

}  // namespace sweetshop::desktop
