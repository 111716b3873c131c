#pragma once
// WorldPopups: short labels ("+25") that pop up over a spot in the shop, rise and fade, where
// money is made or paid. One per level; the labels are a pool made at creation and reused, so
// a busy shop allocates nothing per pop-up (when every label is busy the oldest is taken).
//
//   WorldPopups::Show(pile.transform().position() + glm::vec3(0, 1.6f, 0), "+25", kGain);
//
// A label rises `rise` world units in `seconds` of game time (a position tween), pops in with
// a scale tween and fades over its last third. Show does nothing without an instance, so the
// shop's rules run the same in scenes that have none. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace sweetshop {

class Text;

class WorldPopups : public Component {
 public:
  static inline Ref<WorldPopups> instance;

  static constexpr glm::vec4 kGain{1.0f, 0.86f, 0.12f, 1.0f};   // money made
  static constexpr glm::vec4 kSpend{1.0f, 0.45f, 0.25f, 1.0f};  // money paid

  std::int32_t poolSize = 16;
  float rise = 1.1f;       // world units
  float seconds = 0.9f;    // lifetime, game time
  float fontSize = 46.0f;  // canvas pixels

  template <typename V>
  void Describe(V& v) {
    v("poolSize", poolSize);
    v("rise", rise);
    v("seconds", seconds);
    v("fontSize", fontSize);
  }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  static void Show(const glm::vec3& world, const std::string& text, const glm::vec4& color);
  void Pop(const glm::vec3& world, const std::string& text, const glm::vec4& color);

  // Labels showing now (for tests).
  std::size_t ShowingCount() const;
  // The text of the newest label showing, or empty.
  std::string NewestText() const;

 private:
  struct Label {
    Ref<GameObject> object;
    Ref<Text> text;
    Ref<Text> shadow;
    glm::vec4 color{1.0f};
    float age = 0.0f;
    std::uint64_t serial = 0;  // order of showing; 0 = free
  };
  std::vector<Label> labels_;
  std::uint64_t serial_ = 0;
};

}  // namespace sweetshop
