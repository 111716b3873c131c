#include "engine/ui/Input.h"

#include "engine/core/Log.h"

#include <array>
#include <cstddef>

namespace sweetshop {
namespace {

// One button or key. An edge is stamped with the frame in which readers see it; the held
// state switches to `heldAfter` from frame `changeFrame` on. Frame numbers are the current
// scene's Clock::frameCount, which counts from 1 for the first Tick.
struct ButtonState {
  bool heldBefore = false;
  bool heldAfter = false;
  std::uint64_t changeFrame = 0;
  std::uint64_t downFrame = 0;  // 0 = no pending edge
  std::uint64_t upFrame = 0;

  bool Held(std::uint64_t now) const { return now >= changeFrame ? heldAfter : heldBefore; }
  bool DownNow(std::uint64_t now) const { return downFrame != 0 && downFrame == now; }
  bool UpNow(std::uint64_t now) const { return upFrame != 0 && upFrame == now; }
  void Set(bool held, std::uint64_t visible, std::uint64_t now) {
    if (now >= changeFrame) heldBefore = heldAfter;
    heldAfter = held;
    changeFrame = visible;
  }
};

struct InputState {
  glm::vec2 pointer{0.0f};
  ButtonState primary;
  std::array<ButtonState, static_cast<std::size_t>(Key::Count)> keys{};
  int screenWidth = 1280;
  int screenHeight = 720;
};

InputState gState;

// The frame being ticked, or the last one ticked when called between frames.
std::uint64_t NowFrame() {
  Scene* scene = Scene::Current();
  return scene ? scene->clock().frameCount : 0;
}

// Events become visible in the frame after the current frame number: between Ticks that is
// the coming Tick, during a Tick it is the next one.
std::uint64_t VisibleFrame() {
  if (Scene* scene = Scene::Current()) {
    scene->System<InputSystem>();
    return scene->clock().frameCount + 1;
  }
  return 1;
}

ButtonState* KeyState(Key key) {
  auto index = static_cast<std::size_t>(key);
  if (key == Key::Unknown || index >= gState.keys.size()) return nullptr;
  return &gState.keys[index];
}

void Press(ButtonState& button) {
  std::uint64_t now = NowFrame();
  std::uint64_t visible = VisibleFrame();
  if (button.heldAfter) return;  // already down (a repeated key event)
  button.Set(true, visible, now);
  button.downFrame = visible;
}

void Release(ButtonState& button) {
  std::uint64_t now = NowFrame();
  std::uint64_t visible = VisibleFrame();
  if (!button.heldAfter) return;
  button.Set(false, visible, now);
  button.upFrame = visible;
}

// Edges need no clearing (a stamp matches one frame only); this folds a held state that has
// taken effect, so the next event starts from it.
void Settle(ButtonState& button, std::uint64_t now) {
  if (now >= button.changeFrame) button.heldBefore = button.heldAfter;
}

// clang-format off
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kKeyNames = {
    "Unknown", "Left", "Right", "Up", "Down",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Space", "Return", "Escape", "Tab", "Backspace", "LeftShift", "RightShift", "LeftControl",
    "RightControl", "Plus", "Minus",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
// clang-format on

}  // namespace

std::string_view KeyName(Key key) {
  auto index = static_cast<std::size_t>(key);
  return index < kKeyNames.size() ? kKeyNames[index] : kKeyNames[0];
}

namespace Input {

glm::vec2 mousePosition() {
  return gState.pointer;
}

bool GetMouseButtonDown(int button) {
  return button == 0 && gState.primary.DownNow(NowFrame());
}
bool GetMouseButton(int button) {
  return button == 0 && gState.primary.Held(NowFrame());
}
bool GetMouseButtonUp(int button) {
  return button == 0 && gState.primary.UpNow(NowFrame());
}

bool GetKeyDown(Key key) {
  const ButtonState* state = KeyState(key);
  return state && state->DownNow(NowFrame());
}
bool GetKey(Key key) {
  const ButtonState* state = KeyState(key);
  return state && state->Held(NowFrame());
}
bool GetKeyUp(Key key) {
  const ButtonState* state = KeyState(key);
  return state && state->UpNow(NowFrame());
}

void SetScreenSize(int width, int height) {
  SWEETSHOP_GUARD(width >= 1 && height >= 1, Error, "ui: screen size {}x{} refused; keeping {}x{}",
                  width, height, gState.screenWidth, gState.screenHeight);
  gState.screenWidth = width;
  gState.screenHeight = height;
}

void Reset() {
  int width = gState.screenWidth;
  int height = gState.screenHeight;
  gState = InputState{};
  gState.screenWidth = width;
  gState.screenHeight = height;
}

namespace Feed {
void PointerDown(glm::vec2 position) {
  gState.pointer = position;
  Press(gState.primary);
}
void PointerMove(glm::vec2 position) {
  gState.pointer = position;
}
void PointerUp(glm::vec2 position) {
  gState.pointer = position;
  Release(gState.primary);
}
void KeyDown(Key key) {
  if (ButtonState* state = KeyState(key)) Press(*state);
}
void KeyUp(Key key) {
  if (ButtonState* state = KeyState(key)) Release(*state);
}
}  // namespace Feed

}  // namespace Input

namespace Screen {
int width() {
  return gState.screenWidth;
}
int height() {
  return gState.screenHeight;
}
}  // namespace Screen

InputSystem::InputSystem(Scene& scene) : scene_(scene) {}

InputSystem::~InputSystem() {
  Input::Reset();
}

void InputSystem::EndFrame() {
  std::uint64_t now = scene_.clock().frameCount;
  Settle(gState.primary, now);
  for (ButtonState& key : gState.keys) Settle(key, now);
}

}  // namespace sweetshop
