/*
 * Turns browser touch, mouse and key events into Input::Feed calls. Touch and mouse share one
 * pointer: whichever presses first owns it through fingerHeld_ or mouseHeld_ until it is released,
 * and the two flags are never set together. Keys go through KeyFromCode, and held_ remembers which
 * are down so that a press and its release are each fed once. ReleaseAll works from the same state
 * to end whatever is still pressed.
 */
#include "web/BrowserInput.h"

#include <utility>

namespace sweetshop::web {

namespace {

// One letter, digit or number after a prefix: "KeyQ", "Digit7", "F11".
int Suffix(std::string_view code, std::string_view prefix) {
  if (code.substr(0, prefix.size()) != prefix) return -1;
  const std::string_view rest = code.substr(prefix.size());
  // Two digits at most, so value cannot overflow; "F" alone and "F123" give -1.
  if (rest.empty() || rest.size() > 2) return -1;
  int value = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

Key KeyFromCode(std::string_view code) {
  // The arithmetic needs Key::A to Key::Z to be consecutive: "KeyC" is Key::A + 2. The digits and
  // function keys below rely on the same.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return static_cast<Key>(static_cast<int>(Key::Num0) + (code[5] - '0'));
  // The range test also turns away the -1 of a failed match; "F13" falls through to the table and
  // ends as Unknown.
  if (const int f = Suffix(code, "F"); f >= 1 && f <= 12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (f - 1));
  // Codes that map to the same Key, such as "Enter" and "NumpadEnter", also share one entry in
  // held_.
  static constexpr std::pair<std::string_view, Key> kNamed[] = {
      {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right},
      {"ArrowUp", Key::Up},
      {"ArrowDown", Key::Down},
      {"Space", Key::Space},
      {"Enter", Key::Return},
      {"NumpadEnter", Key::Return},
      {"Escape", Key::Escape},
      {"Tab", Key::Tab},
      {"Backspace", Key::Backspace},
      {"ShiftLeft", Key::LeftShift},
      {"ShiftRight", Key::RightShift},
      {"ControlLeft", Key::LeftControl},
      {"ControlRight", Key::RightControl},
      {"Equal", Key::Plus},
      {"NumpadAdd", Key::Plus},
      {"Minus", Key::Minus},
      {"NumpadSubtract", Key::Minus},
  };
  for (const auto& [name, key] : kNamed)
    if (name == code) return key;
  return Key::Unknown;
}

void BrowserInput::TouchStart(long finger, glm::vec2 pixels) {
  if (fingerHeld_ || mouseHeld_) return;
  fingerHeld_ = true;
  // The id lets TouchMove and TouchEnd drop events of other fingers.
  finger_ = finger;
  position_ = pixels;
  Input::Feed::PointerDown(pixels);
}

void BrowserInput::TouchMove(long finger, glm::vec2 pixels) {
  if (!fingerHeld_ || finger != finger_) return;
  position_ = pixels;
  Input::Feed::PointerMove(pixels);
}

void BrowserInput::TouchEnd(long finger, glm::vec2 pixels) {
  if (!fingerHeld_ || finger != finger_) return;
  fingerHeld_ = false;
  position_ = pixels;
  Input::Feed::PointerUp(pixels);
}

void BrowserInput::MouseDown(int button, glm::vec2 pixels) {
  if (button != 0 || mouseHeld_ || fingerHeld_) return;
  mouseHeld_ = true;
  position_ = pixels;
  Input::Feed::PointerDown(pixels);
}

void BrowserInput::MouseMove(glm::vec2 pixels) {
  // With no finger down, moves are fed whether or not the button is held, so hovering works.
  if (fingerHeld_) return;  // a finger steers; the mouse the browser makes up from it does not
  position_ = pixels;
  Input::Feed::PointerMove(pixels);
}

void BrowserInput::MouseUp(int button, glm::vec2 pixels) {
  // Drops the release of a press that was not taken, such as one made while a finger held the
  // pointer.
  if (button != 0 || !mouseHeld_) return;
  mouseHeld_ = false;
  position_ = pixels;
  Input::Feed::PointerUp(pixels);
}

bool BrowserInput::KeyDown(std::string_view code) {
  const Key key = KeyFromCode(code);
  if (key == Key::Unknown) return false;
  auto& held = held_[static_cast<std::size_t>(key)];
  if (!held) Input::Feed::KeyDown(key);  // the browser repeats a held key's keydown
  held = true;
  return true;
}

bool BrowserInput::KeyUp(std::string_view code) {
  const Key key = KeyFromCode(code);
  if (key == Key::Unknown) return false;
  auto& held = held_[static_cast<std::size_t>(key)];
  // After ReleaseAll the real keyup may still arrive; it feeds nothing but still reports the key
  // as known.
  if (held) Input::Feed::KeyUp(key);
  held = false;
  return true;
}

void BrowserInput::ReleaseAll() {
  // There is no event to take a position from, so the last one stored is used.
  if (mouseHeld_ || fingerHeld_) Input::Feed::PointerUp(position_);
  mouseHeld_ = false;
  fingerHeld_ = false;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    // The index is the Key's own value, as in KeyDown.
    if (held_[i]) Input::Feed::KeyUp(static_cast<Key>(i));
    held_[i] = false;
  }
}

}  // namespace sweetshop::web
