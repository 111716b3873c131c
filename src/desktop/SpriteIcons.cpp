/*
 * Turns a sprite name into a small picture made of shapes and text queued in a UiBatch. The name
 * is normalised and looked up in a table, and the resulting enum value is offered to one drawing
 * function per family until one accepts it. Stretchable sprites go straight to the batch and fill
 * the rectangle; the others go through a Canvas, which maps a unit square onto the rectangle and
 * converts and tints the colours. Later shapes lie over earlier ones, so the order of calls inside
 * a picture is part of the picture. The set of names already reported as unknown is kept from one
 * draw to the next.
 */
#include "desktop/SpriteIcons.h"

#include "engine/core/Log.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace sweetshop::desktop {

namespace {

// A new value needs a row in kNames to be found and a case in one family function to be drawn;
// without the case it draws nothing and no error is raised. Unknown marks a failed lookup but is
// still drawn, with the same shape as Plain.
enum class Sprite {
  Plain,
  Rect,
  Circle,
  Ring,
  Bar,
  Shadow,
  JoystickBase,
  JoystickKnob,
  Close,
  Plus,
  Check,
  Lock,
  Ads,
  Speed,
  Capacity,
  ArrowDown,
  ArrowUp,
  ArrowLeft,
  ArrowRight,
  Money,
  Coin,
  Counter,
  Table,
  Bag,
  Trash,
  Staff,
  Robot,
  Machine,
  Happy,
  Star,
  Heart,
  Bread,
  StrawberryBread,
  Croissant,
  Croffle,
  IceCream,
  Cake,
  PinkCake,
  Macaron,
  SpecialMacaron,
  Pudding,
  Donut,
  Unknown
};

// Keys are compared with normalised text, so a key holding a capital or a separator could not
// match.
struct Name {
  std::string_view key;  // normalised: lower case, no separators
  Sprite sprite;
};

// Longer keys first where one contains another ("pinkcake" before "cake").
constexpr Name kNames[] = {
    {"strawberrybread", Sprite::StrawberryBread},
    {"specialmacaron", Sprite::SpecialMacaron},
    {"joystickknob", Sprite::JoystickKnob},
    {"joystickbase", Sprite::JoystickBase},
    {"joystickbg", Sprite::JoystickBase},
    {"joystick", Sprite::JoystickBase},
    {"roundrect", Sprite::Plain},
    {"arrowright", Sprite::ArrowRight},
    {"arrowleft", Sprite::ArrowLeft},
    {"arrowdown", Sprite::ArrowDown},
    {"arrowup", Sprite::ArrowUp},
    {"croissant", Sprite::Croissant},
    {"croassant", Sprite::Croissant},
    {"icecream", Sprite::IceCream},
    {"capacity", Sprite::Capacity},
    {"captical", Sprite::Capacity},
    {"checkout", Sprite::Counter},
    {"register", Sprite::Counter},
    {"counter", Sprite::Counter},
    {"pinkcake", Sprite::PinkCake},
    {"macaron", Sprite::Macaron},
    {"machine", Sprite::Machine},
    {"pudding", Sprite::Pudding},
    {"croffle", Sprite::Croffle},
    {"cleaner", Sprite::Robot},
    {"shadow", Sprite::Shadow},
    {"circle", Sprite::Circle},
    {"button", Sprite::Plain},
    {"worker", Sprite::Staff},
    {"staff", Sprite::Staff},
    {"robot", Sprite::Robot},
    {"happy", Sprite::Happy},
    {"smile", Sprite::Happy},
    {"close", Sprite::Close},
    {"check", Sprite::Check},
    {"speed", Sprite::Speed},
    {"money", Sprite::Money},
    {"dollar", Sprite::Money},
    {"table", Sprite::Table},
    {"trash", Sprite::Trash},
    {"bread", Sprite::Bread},
    {"donut", Sprite::Donut},
    {"heart", Sprite::Heart},
    {"panel", Sprite::Plain},
    {"arrow", Sprite::ArrowDown},
    {"video", Sprite::Ads},
    {"plus", Sprite::Plus},
    {"lock", Sprite::Lock},
    {"cash", Sprite::Money},
    {"coin", Sprite::Coin},
    {"cake", Sprite::Cake},
    {"star", Sprite::Star},
    {"ring", Sprite::Ring},
    {"rect", Sprite::Rect},
    {"knob", Sprite::JoystickKnob},
    {"oven", Sprite::Machine},
    {"play", Sprite::Ads},
    {"ads", Sprite::Ads},
    {"bag", Sprite::Bag},
    {"bin", Sprite::Trash},
    {"bar", Sprite::Bar},
    {"dot", Sprite::Circle},
    {"add", Sprite::Plus},
    {"ad", Sprite::Ads},
};

// Dots go too, so "Icon_Bread.png" becomes "iconbreadpng", which still contains "bread".
std::string Normalise(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    if (ch == ' ' || ch == '_' || ch == '-' || ch == '.') continue;
    // The cast matters for bytes above 0x7F: where char is signed they are negative, and
    // std::tolower is undefined for those.
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  }
  return out;
}

// Tries the whole name against every key first, then takes the first row whose key occurs inside
// the name. Table order therefore decides between several contained keys: "Checkout_Icon" becomes
// "checkouticon", which contains both "checkout" and "check", and gives Counter because that row
// comes first.
Sprite Lookup(std::string_view name) {
  const std::string key = Normalise(name);
  // A name made only of separators is empty by now as well, and counts as a plain shape, not as an
  // unknown name.
  if (key.empty()) return Sprite::Plain;
  for (const Name& n : kNames)
    if (n.key == key) return n.sprite;
  // Short keys only as whole names: too many words contain them ("cabinet" has "bin").
  for (const Name& n : kNames)
    if (n.key.size() >= 4 && key.find(n.key) != std::string::npos) return n.sprite;
  return Sprite::Unknown;
}

// Decodes one sRGB channel in 0..1 to linear light, with a straight segment near black; 0.5 gives
// about 0.214.
float Linear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Pictures are drawn in a square of unit half-size centred on the image: x right, y down,
// -1..1. Colours are written as sRGB hex, as a painter picks them.
class Canvas {
 public:
  // Holds references to the batch, text drawer and fill, so a canvas must not outlive the draw
  // call that made it.
  Canvas(UiBatch& batch, TextDrawer& text, const Rect& rect, glm::vec4 tint, const UiFill& fill,
         float pixelsPerUnit)
      : batch_(batch), text_(text), tint_(tint), fill_(fill), ppu_(pixelsPerUnit) {
    centre_ = rect.center();
    // The shorter side sets the scale, which keeps pictures square: in a 100 x 40 rectangle half_
    // is 20 and 30 pixels stay free on the left and right.
    half_ = 0.5f * std::min(rect.size.x, rect.size.y);
  }

  // The tint is linear, so the hex colour is decoded before the two are multiplied and the product
  // is encoded afterwards. White parts take on the tint itself, and the alphas multiply: 0.5 under
  // a tint alpha of 0.5 gives 0.25 before encoding.
  glm::vec4 Color(std::uint32_t rgb, float alpha = 1.0f) const {
    glm::vec4 linear(Linear(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f),
                     Linear(static_cast<float>((rgb >> 8) & 0xFF) / 255.0f),
                     Linear(static_cast<float>(rgb & 0xFF) / 255.0f), alpha);
    return EncodeColor(linear * tint_);
  }
  // Position, half size, radius, border and softness are in canvas units and scale with half_;
  // rotation is in radians and does not.
  void Box(glm::vec2 at, glm::vec2 half, float radius, std::uint32_t rgb, float alpha = 1.0f,
           float rotation = 0.0f, float border = 0.0f, float softness = 0.0f) {
    UiShape s;
    s.center = centre_ + at * half_;
    s.half = half * half_;
    // The corner radius is held to the shorter half side. At that limit the short ends are fully
    // round, and a square becomes a disc.
    s.radius = std::min(radius * half_, std::min(s.half.x, s.half.y));
    s.rotation = rotation;
    s.color = Color(rgb, alpha);
    s.border = border * half_;
    s.softness = softness * half_;
    batch_.Add(s, fill_);
  }
  void Disc(glm::vec2 at, float r, std::uint32_t rgb, float alpha = 1.0f) {
    Box(at, {r, r}, r, rgb, alpha);
  }
  // The same square box as a disc, with the width passed on as its border.
  void Ring(glm::vec2 at, float r, float width, std::uint32_t rgb, float alpha = 1.0f) {
    Box(at, {r, r}, r, rgb, alpha, 0.0f, width);
  }
  // A triangle pointing up (towards -y) before rotation.
  void Tri(glm::vec2 at, glm::vec2 half, std::uint32_t rgb, float rotation = 0.0f,
           float radius = 0.0f) {
    UiShape s;
    s.kind = UiShapeKind::Triangle;
    s.center = centre_ + at * half_;
    s.half = half * half_;
    // Unlike in Box the radius is not clamped, so callers must keep it small against the half
    // size.
    s.radius = radius * half_;
    s.rotation = rotation;
    s.color = Color(rgb);
    batch_.Add(s, fill_);
  }
  // A capsule between two points. The half length grows by half the width, so the round ends are
  // centred on the points: (-0.5, 0) to (0.5, 0) at width 0.22 gives a half size of 0.61 x 0.11.
  // Bars that share an end point thus join without a notch, and equal points give a disc.
  void Bar(glm::vec2 from, glm::vec2 to, float width, std::uint32_t rgb) {
    glm::vec2 d = to - from;
    float length = std::sqrt(glm::dot(d, d));
    Box((from + to) * 0.5f, {length * 0.5f + width * 0.5f, width * 0.5f}, width * 0.5f, rgb, 1.0f,
        std::atan2(d.y, d.x));
  }
  // The size is in canvas units: 0.55 in a 40 pixel square gives a font size of 11 layer pixels.
  // The text rectangle is a full canvas square moved to the given point, so the text's vertical
  // middle falls there.
  void Label(std::string_view text, glm::vec2 at, float size, std::uint32_t rgb) {
    TextStyle style;
    style.fontSize = size * half_;
    style.color = Color(rgb);
    style.pixelsPerUnit = ppu_;
    glm::vec2 c = centre_ + at * half_;
    Rect r{c - glm::vec2(half_), glm::vec2(2.0f * half_)};
    text_.Draw(text, r, style, batch_, fill_);
  }

 private:
  UiBatch& batch_;
  TextDrawer& text_;
  glm::vec4 tint_;
  const UiFill& fill_;
  float ppu_;
  glm::vec2 centre_{0.0f};
  float half_ = 1.0f;
};

constexpr float kPi = glm::pi<float>();

// The dark base is slightly wider than the crust and sits lower (bottom edge at 0.65 against
// 0.53), so it shows as a rim at the sides and below.
void Loaf(Canvas& c, std::uint32_t crust, std::uint32_t top) {
  c.Box({0.0f, 0.15f}, {0.85f, 0.5f}, 0.45f, 0x8a5a2b);
  c.Box({0.0f, 0.08f}, {0.8f, 0.45f}, 0.42f, crust);
  c.Box({0.0f, -0.05f}, {0.7f, 0.28f}, 0.28f, top);
  // Three slanted cuts, in the same brown whatever the crust colour.
  for (float x : {-0.4f, 0.0f, 0.4f})
    c.Box({x, -0.05f}, {0.06f, 0.22f}, 0.06f, 0x9c6a35, 1.0f, 0.5f);
}

// The order makes the filling: the cream covers the bottom of the upper shell, then the lower
// shell covers the cream from 0.02 down, leaving a band from about -0.10 to 0.02.
void MacaronShape(Canvas& c, std::uint32_t shell, std::uint32_t cream) {
  c.Box({0.0f, -0.28f}, {0.8f, 0.3f}, 0.3f, shell);
  c.Box({0.0f, 0.02f}, {0.72f, 0.12f}, 0.12f, cream);
  c.Box({0.0f, 0.32f}, {0.8f, 0.3f}, 0.3f, shell);
  c.Box({-0.3f, -0.38f}, {0.22f, 0.07f}, 0.07f, 0xffffff, 0.35f);
}

void CakeShape(Canvas& c, std::uint32_t sponge, std::uint32_t cream, std::uint32_t top) {
  c.Box({0.0f, 0.3f}, {0.8f, 0.45f}, 0.12f, sponge);
  c.Box({0.0f, 0.25f}, {0.8f, 0.07f}, 0.05f, cream);
  c.Box({0.0f, -0.17f}, {0.82f, 0.12f}, 0.12f, top);
  // Discs in the icing's colour hang from its lower edge: they reach down to 0.06 while the icing
  // bar ends at -0.05. Their spacing is uneven, so they read as drips.
  for (float x : {-0.55f, -0.15f, 0.25f, 0.62f}) c.Disc({x, -0.05f}, 0.11f, top);
  c.Disc({0.0f, -0.48f}, 0.2f, 0xd81b3c);
  c.Disc({-0.06f, -0.55f}, 0.06f, 0xffffff, 0.6f);
}

// The sprites by family: each Draw... below draws the sprites of its family and returns false,
// drawing nothing, for any other.

// Stretchable shapes fill the whole rectangle; the other sprites are square pictures.
bool DrawStretched(Sprite sprite, UiBatch& batch, const Rect& rect, glm::vec4 tint,
                   const UiFill& fill) {
  if (sprite != Sprite::Plain && sprite != Sprite::Unknown && sprite != Sprite::Rect &&
      sprite != Sprite::Bar && sprite != Sprite::Shadow)
    return false;
  UiShape s;
  s.center = rect.center();
  s.half = rect.size * 0.5f;
  // Taken from the full rectangle, before the shadow case below shrinks the half size.
  float shortest = std::min(s.half.x, s.half.y);
  s.color = EncodeColor(tint);
  if (sprite == Sprite::Bar) s.radius = shortest;
  // Corners grow with the shape up to 14 layer pixels: a 200 x 50 panel gets 25 * 0.45 = 11.25, a
  // 300 x 100 one would get 22.5 and is held to 14.
  if (sprite == Sprite::Plain || sprite == Sprite::Unknown)
    s.radius = std::min(shortest * 0.45f, 14.0f);
  if (sprite == Sprite::Shadow) {
    s.radius = shortest;
    s.softness = shortest * 0.5f;
    // The body shrinks to 70% to leave room for the soft edge.
    s.half *= 0.7f;
    // The tint's colour is multiplied away, so the shadow is black under any tint; the tint's
    // alpha still fades it, 0.5 giving 0.175.
    s.color = EncodeColor(tint * glm::vec4(0.0f, 0.0f, 0.0f, 0.35f));
  }
  batch.Add(s, fill);
  return true;
}

// Round controls: plain discs and the joystick.
bool DrawRoundControl(Sprite sprite, Canvas& c) {
  switch (sprite) {
    case Sprite::Circle:
      c.Disc({0, 0}, 1.0f, 0xffffff);
      return true;
    case Sprite::Ring:
      c.Ring({0, 0}, 0.95f, 0.12f, 0xffffff);
      return true;
    case Sprite::JoystickBase:
      c.Disc({0, 0}, 1.0f, 0x20242c, 0.28f);
      c.Ring({0, 0}, 0.98f, 0.06f, 0xffffff, 0.75f);
      // Four small triangles near the rim, a quarter turn apart. With y down, (sin a, -cos a)
      // starts at the top and runs clockwise, and the same angle turns the triangle outwards: i =
      // 1 gives (1, 0), pointing right.
      for (int i = 0; i < 4; ++i) {
        float a = static_cast<float>(i) * kPi * 0.5f;
        glm::vec2 d(std::sin(a), -std::cos(a));
        c.Tri(d * 0.8f, {0.09f, 0.06f}, 0xffffff, a);
      }
      return true;
    case Sprite::JoystickKnob:
      // A soft black disc, set lower than the knob and drawn first, so it shows beneath it as a
      // shadow.
      c.Box({0.0f, 0.08f}, {0.9f, 0.9f}, 0.9f, 0x000000, 0.25f, 0.0f, 0.0f, 0.12f);
      c.Disc({0, 0}, 0.92f, 0xf4f4f6);
      c.Ring({0, 0}, 0.92f, 0.08f, 0xc9ccd4);
      c.Disc({-0.25f, -0.3f}, 0.3f, 0xffffff, 0.8f);
      return true;
    default:
      return false;
  }
}

// Button faces: close, plus, check, lock, advert, speed and capacity.
bool DrawButtonFace(Sprite sprite, Canvas& c) {
  switch (sprite) {
    case Sprite::Close:
      c.Disc({0, 0}, 1.0f, 0xe5484d);
      c.Bar({-0.42f, -0.42f}, {0.42f, 0.42f}, 0.2f, 0xffffff);
      c.Bar({-0.42f, 0.42f}, {0.42f, -0.42f}, 0.2f, 0xffffff);
      return true;
    case Sprite::Plus:
      c.Disc({0, 0}, 1.0f, 0x3fb950);
      c.Bar({-0.5f, 0.0f}, {0.5f, 0.0f}, 0.22f, 0xffffff);
      c.Bar({0.0f, -0.5f}, {0.0f, 0.5f}, 0.22f, 0xffffff);
      return true;
    case Sprite::Check:
      c.Disc({0, 0}, 1.0f, 0x3fb950);
      // The two strokes share the point (-0.12, 0.38), where their round ends form the corner.
      c.Bar({-0.45f, 0.02f}, {-0.12f, 0.38f}, 0.2f, 0xffffff);
      c.Bar({-0.12f, 0.38f}, {0.5f, -0.35f}, 0.2f, 0xffffff);
      return true;
    case Sprite::Lock:
      // The shackle is a whole ring reaching down to 0.15; the body, drawn next from -0.15 down,
      // hides its lower part.
      c.Ring({0.0f, -0.3f}, 0.45f, 0.16f, 0x9aa3ad);
      c.Box({0.0f, 0.35f}, {0.68f, 0.5f}, 0.14f, 0xf2b632);
      c.Disc({0.0f, 0.28f}, 0.14f, 0x6b4c10);
      c.Box({0.0f, 0.45f}, {0.05f, 0.16f}, 0.05f, 0x6b4c10);
      return true;
    case Sprite::Ads:
      c.Box({0, 0}, {1.0f, 0.78f}, 0.25f, 0xff8a1f);
      // Half sizes apply before the turn, so after a quarter turn the triangle reaches 0.4
      // sideways and 0.36 up and down.
      c.Tri({0.08f, 0.0f}, {0.36f, 0.4f}, 0xffffff, kPi * 0.5f, 0.05f);
      return true;
    case Sprite::Speed:
      c.Disc({0, 0}, 1.0f, 0x2f81f7);
      // The first tip, at 0.12, runs just past the second triangle's base at -0.02, so the two
      // join as a double arrow.
      c.Tri({-0.2f, 0.0f}, {0.4f, 0.32f}, 0xffffff, kPi * 0.5f);
      c.Tri({0.3f, 0.0f}, {0.4f, 0.32f}, 0xffffff, kPi * 0.5f);
      return true;
    case Sprite::Capacity:
      c.Disc({0, 0}, 1.0f, 0x8957e5);
      // Stacked from the bottom up: a step of 0.34 against a bar height of 0.26 leaves gaps of
      // 0.08.
      for (int i = 0; i < 3; ++i)
        c.Box({0.0f, 0.45f - 0.34f * static_cast<float>(i)}, {0.5f, 0.13f}, 0.05f, 0xffffff);
      return true;
    default:
      return false;
  }
}

// Arrows: a shaft and a head, turned towards where they point.
bool DrawArrow(Sprite sprite, Canvas& c) {
  float turn = 0.0f;  // radians clockwise from pointing up
  switch (sprite) {
    case Sprite::ArrowUp:
      turn = 0.0f;
      break;
    case Sprite::ArrowRight:
      turn = kPi * 0.5f;
      break;
    case Sprite::ArrowDown:
      turn = kPi;
      break;
    case Sprite::ArrowLeft:
      turn = -kPi * 0.5f;
      break;
    default:
      return false;
  }
  glm::vec2 dir(std::sin(turn), -std::cos(turn));  // where the tip points
  // The shaft is not rotated; its half sizes are swapped for sideways arrows instead. The test
  // uses 0.5 because the cosine of a rounded quarter turn is not exactly zero. Pointing right, the
  // shaft spans -0.80 to 0.10 and the head starts at -0.15, so they overlap without a seam.
  c.Box(-dir * 0.35f,
        {std::abs(dir.x) > 0.5f ? 0.45f : 0.22f, std::abs(dir.x) > 0.5f ? 0.22f : 0.45f}, 0.08f,
        0xff9800);
  c.Tri(dir * 0.35f, {0.75f, 0.5f}, 0xff9800, turn, 0.06f);
  return true;
}

// Money: a note and a coin.
bool DrawMoneyIcon(Sprite sprite, Canvas& c) {
  switch (sprite) {
    case Sprite::Money:
      c.Box({0, 0}, {1.0f, 0.6f}, 0.1f, 0x2e8b57);
      // A border of 0.06 makes this a frame line set in from the note's edge.
      c.Box({0, 0}, {0.88f, 0.48f}, 0.06f, 0x7ccf8a, 1.0f, 0.0f, 0.06f);
      c.Disc({0, 0}, 0.36f, 0x1f6b40);
      c.Label("$", {0.0f, 0.02f}, 0.55f, 0xe8ffe8);
      return true;
    case Sprite::Coin:
      c.Disc({0, 0}, 1.0f, 0xd99a00);
      c.Disc({0, 0}, 0.8f, 0xffc629);
      c.Label("$", {0.0f, 0.02f}, 1.0f, 0xb07800);
      return true;
    default:
      return false;
  }
}

// The shop's stations: counter, table, bag, trash box and machine.
bool DrawStationIcon(Sprite sprite, Canvas& c) {
  switch (sprite) {
    case Sprite::Counter:
      c.Box({0.0f, 0.45f}, {0.9f, 0.4f}, 0.1f, 0x5b6b7f);
      c.Box({0.0f, -0.38f}, {0.5f, 0.3f}, 0.08f, 0x3a4656);
      c.Box({0.0f, -0.38f}, {0.38f, 0.18f}, 0.04f, 0x7fe0c9);
      c.Box({0.0f, 0.45f}, {0.5f, 0.07f}, 0.07f, 0x2b3440);
      return true;
    case Sprite::Table:
      c.Box({0.0f, -0.3f}, {0.95f, 0.14f}, 0.08f, 0xb9783f);
      c.Box({-0.65f, 0.35f}, {0.09f, 0.55f}, 0.05f, 0x8a5a2b);
      c.Box({0.65f, 0.35f}, {0.09f, 0.55f}, 0.05f, 0x8a5a2b);
      return true;
    case Sprite::Bag:
      // The handle is a full ring; the bag's body starts at -0.32 and covers nearly all of its
      // lower half.
      c.Ring({0.0f, -0.35f}, 0.35f, 0.12f, 0x8a5a2b);
      c.Box({0.0f, 0.3f}, {0.75f, 0.62f}, 0.16f, 0xf0a04b);
      return true;
    case Sprite::Trash:
      c.Box({0.0f, -0.62f}, {0.72f, 0.1f}, 0.08f, 0x4a5560);
      c.Box({0.0f, -0.75f}, {0.22f, 0.08f}, 0.06f, 0x4a5560);
      c.Box({0.0f, 0.2f}, {0.58f, 0.68f}, 0.12f, 0x6e7b88);
      for (float x : {-0.25f, 0.0f, 0.25f}) c.Box({x, 0.2f}, {0.05f, 0.48f}, 0.05f, 0x4a5560);
      return true;
    case Sprite::Machine:
      c.Box({0, 0.05f}, {0.85f, 0.8f}, 0.12f, 0xd0d6de);
      // Shares the body's width and its top edge at -0.75, so it reads as a coloured lid.
      c.Box({0, -0.55f}, {0.85f, 0.2f}, 0.1f, 0xe5484d);
      c.Disc({0.0f, 0.2f}, 0.42f, 0x3a4656);
      c.Disc({0.0f, 0.2f}, 0.3f, 0xffb347);
      return true;
    default:
      return false;
  }
}

// People, the robot and the little symbols (smile, star, heart).
bool DrawFigure(Sprite sprite, Canvas& c) {
  switch (sprite) {
    case Sprite::Staff:
      c.Disc({0.0f, -0.45f}, 0.4f, 0xf2c9a0);
      c.Box({0.0f, 0.5f}, {0.7f, 0.45f}, 0.4f, 0x2f81f7);
      return true;
    case Sprite::Robot:
      c.Box({0.0f, 0.2f}, {0.75f, 0.6f}, 0.3f, 0xb8c4d0);
      c.Disc({-0.3f, 0.1f}, 0.14f, 0x2b3440);
      c.Disc({0.3f, 0.1f}, 0.14f, 0x2b3440);
      // Starts on the body's top edge at -0.4; the disc drawn afterwards caps its upper end.
      c.Bar({0.0f, -0.4f}, {0.0f, -0.75f}, 0.1f, 0x8896a5);
      c.Disc({0.0f, -0.8f}, 0.14f, 0xe5484d);
      return true;
    case Sprite::Happy:
      c.Disc({0, 0}, 1.0f, 0xffcc33);
      c.Disc({-0.35f, -0.25f}, 0.13f, 0x5a3d00);
      c.Disc({0.35f, -0.25f}, 0.13f, 0x5a3d00);
      // The smile is three straight strokes sharing end points, with the round ends hiding the
      // bends.
      c.Bar({-0.45f, 0.22f}, {-0.15f, 0.45f}, 0.13f, 0x5a3d00);
      c.Bar({-0.15f, 0.45f}, {0.15f, 0.45f}, 0.13f, 0x5a3d00);
      c.Bar({0.15f, 0.45f}, {0.45f, 0.22f}, 0.13f, 0x5a3d00);
      return true;
    case Sprite::Star:
      // Five arms, 72 degrees apart, the first pointing up. Each tip lies 0.42 + 0.5 = 0.92 from
      // the centre, and the disc after the loop fills the gaps between the bases.
      for (int i = 0; i < 5; ++i) {
        float a = static_cast<float>(i) * 2.0f * kPi / 5.0f;
        c.Tri(glm::vec2(std::sin(a), -std::cos(a)) * 0.42f, {0.3f, 0.5f}, 0xffc629, a);
      }
      c.Disc({0.0f, 0.04f}, 0.42f, 0xffc629);
      return true;
    case Sprite::Heart:
      c.Disc({-0.36f, -0.25f}, 0.45f, 0xe5484d);
      c.Disc({0.36f, -0.25f}, 0.45f, 0xe5484d);
      // Half a turn points it down. Its half width of 0.8 nearly meets the discs' outer edge at
      // 0.81, so the outline runs on from lobes to tip.
      c.Tri({0.0f, 0.33f}, {0.8f, 0.5f}, 0xe5484d, kPi, 0.05f);
      return true;
    default:
      return false;
  }
}

// Goods from the oven: breads, croissant, croffle and donut.
bool DrawBakedGood(Sprite sprite, Canvas& c) {
  switch (sprite) {
    case Sprite::Bread:
      Loaf(c, 0xd9964a, 0xe8b06a);
      return true;
    case Sprite::StrawberryBread:
      Loaf(c, 0xf0a8b8, 0xf7c6d0);
      // The berries point down and straddle the crust's top edge at -0.37, reaching from -0.54 to
      // -0.22.
      for (float x : {-0.45f, 0.0f, 0.45f})
        c.Tri({x, -0.38f}, {0.16f, 0.16f}, 0xd81b3c, kPi, 0.04f);
      return true;
    case Sprite::Croissant:
      c.Box({0.0f, 0.05f}, {0.32f, 0.42f}, 0.3f, 0xd9964a);
      // Each pair mirrors its position and its angle; both must change together to keep the two
      // sides alike.
      c.Box({-0.45f, 0.15f}, {0.32f, 0.2f}, 0.2f, 0xc98236, 1.0f, 0.5f);
      c.Box({0.45f, 0.15f}, {0.32f, 0.2f}, 0.2f, 0xc98236, 1.0f, -0.5f);
      c.Box({-0.8f, 0.35f}, {0.18f, 0.12f}, 0.12f, 0xb87330, 1.0f, 0.8f);
      c.Box({0.8f, 0.35f}, {0.18f, 0.12f}, 0.12f, 0xb87330, 1.0f, -0.8f);
      return true;
    case Sprite::Croffle:
      c.Box({0, 0}, {0.8f, 0.8f}, 0.15f, 0xd9964a, 1.0f, kPi * 0.25f);
      // Two sets of three grooves. Each set is shifted at right angles to its own direction, (d,
      // d) for one slant and (d, -d) for the other, so its lines stay parallel and the sets cross
      // as a waffle grid.
      for (float d : {-0.3f, 0.0f, 0.3f}) {
        c.Box({d, d}, {0.06f, 0.75f}, 0.03f, 0xb87330, 1.0f, kPi * 0.25f);
        c.Box({d, -d}, {0.06f, 0.75f}, 0.03f, 0xb87330, 1.0f, -kPi * 0.25f);
      }
      return true;
    case Sprite::Donut:
      c.Ring({0, 0}, 0.88f, 0.5f, 0xd9964a);
      c.Ring({0, 0}, 0.82f, 0.4f, 0x6b3f1f);
      // Six sprinkles, 60 degrees apart on a circle of radius 0.6, in alternating colours.
      // Doubling the angle yields three different tilts, so neighbours do not line up.
      for (int i = 0; i < 6; ++i) {
        float a = static_cast<float>(i) * kPi / 3.0f + 0.3f;
        c.Box(glm::vec2(std::cos(a), std::sin(a)) * 0.6f, {0.1f, 0.035f}, 0.03f,
              i % 2 == 0 ? 0xff6f91 : 0x9be3c6, 1.0f, a * 2.0f);
      }
      return true;
    default:
      return false;
  }
}

// Sweets: ice cream, cakes, macarons and pudding.
bool DrawSweet(Sprite sprite, Canvas& c) {
  switch (sprite) {
    case Sprite::IceCream:
      // The cone points down and is drawn first, so the scoops cover its flat top.
      c.Tri({0.0f, 0.45f}, {0.45f, 0.55f}, 0xd9964a, kPi, 0.05f);
      c.Disc({-0.25f, -0.25f}, 0.36f, 0xf7c6d0);
      c.Disc({0.25f, -0.25f}, 0.36f, 0xfff3c4);
      c.Disc({0.0f, -0.55f}, 0.34f, 0x9be3c6);
      return true;
    case Sprite::Cake:
      CakeShape(c, 0xf0d39a, 0xfff8e8, 0xfff8e8);
      return true;
    case Sprite::PinkCake:
      CakeShape(c, 0xf7c6d0, 0xffffff, 0xf48fb1);
      return true;
    case Sprite::Macaron:
      MacaronShape(c, 0x9be3c6, 0xfff8e8);
      return true;
    case Sprite::SpecialMacaron:
      MacaronShape(c, 0xb39ddb, 0xffe082);
      // Two triangles on the same centre, one up and one down, form a small star.
      c.Tri({0.62f, -0.62f}, {0.2f, 0.3f}, 0xffc629);
      c.Tri({0.62f, -0.62f}, {0.2f, 0.3f}, 0xffc629, kPi);
      return true;
    case Sprite::Pudding:
      c.Box({0.0f, 0.55f}, {0.85f, 0.12f}, 0.12f, 0xe8eef2);
      c.Box({0.0f, 0.12f}, {0.62f, 0.42f}, 0.2f, 0xffd36b);
      c.Box({0.0f, -0.28f}, {0.5f, 0.16f}, 0.16f, 0x9c5a1c);
      return true;
    default:
      return false;
  }
}

// Every sprite belongs to one family above; each draws its own and declines the others.
void DrawSprite(Sprite sprite, Canvas& c, UiBatch& batch, const Rect& rect, glm::vec4 tint,
                const UiFill& fill) {
  // Goes first but could go anywhere, since no sprite is accepted by two families. It also takes
  // Unknown, which gives unrecognised names their rounded rectangle.
  if (DrawStretched(sprite, batch, rect, tint, fill)) return;
  if (DrawRoundControl(sprite, c)) return;
  if (DrawButtonFace(sprite, c)) return;
  if (DrawArrow(sprite, c)) return;
  if (DrawMoneyIcon(sprite, c)) return;
  if (DrawStationIcon(sprite, c)) return;
  if (DrawFigure(sprite, c)) return;
  if (DrawBakedGood(sprite, c)) return;
  // The last result is dropped, so a sprite no family accepts would leave nothing on screen.
  DrawSweet(sprite, c);
}

}  // namespace

// Names that merely contain a long enough key count as known too, just as they do when drawn.
bool SpritePainter::Knows(std::string_view sprite) {
  return Lookup(sprite) != Sprite::Unknown;
}

bool SpritePainter::Draw(std::string_view sprite, const Rect& rect, glm::vec4 tint,
                         const UiFill& fill, float pixelsPerUnit) {
  // Nothing would be visible, so the name is not looked up: an unknown one returns true here and
  // is not reported until it is drawn at a real size.
  if (rect.size.x <= 0.0f || rect.size.y <= 0.0f || tint.a <= 0.0f) return true;
  const Sprite which = Lookup(sprite);
  // The set compares string views directly, so repeated draws of an unknown name allocate no
  // string here. Spellings are kept as given: "Foo" and "foo" are reported separately.
  if (which == Sprite::Unknown && reported_.find(sprite) == reported_.end()) {
    reported_.emplace(sprite);
    Log::Warning("desktop: no built-in sprite \"{}\"; drawn as a plain rectangle", sprite);
  }
  Canvas canvas(*batch_, text_, rect, tint, fill, pixelsPerUnit);
  DrawSprite(which, canvas, *batch_, rect, tint, fill);
  return which != Sprite::Unknown;
}

}  // namespace sweetshop::desktop
