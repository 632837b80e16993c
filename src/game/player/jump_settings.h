#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "engine/settings/reflection.h"

namespace game {

// Whether a second jump in the air is allowed. Unknown means unset when merging.
enum class JumpType : std::int32_t { Unknown = 0, Single = 1, Double = 2 };
inline std::span<const char* const> EnumNames(JumpType) {
  static constexpr const char* names[] = {"Unknown", "Single", "Double"};
  return names;
}

// Jump settings, held and passed by reference. Negative speed or hover time means unset.
class JumpSettings {
 public:
  float jumpSpeed = -1.0f;  // world units per second
  float hoverTime = -1.0f;  // seconds of scaled time; 0 or less: no hover
  JumpType jumpType = JumpType::Unknown;

  JumpSettings() = default;
  JumpSettings(float speed, float hover, JumpType type) : jumpSpeed(speed), hoverTime(hover), jumpType(type) {}

  std::shared_ptr<JumpSettings> Copy() const { return std::make_shared<JumpSettings>(*this); }

  void VisitSettings(engine::SettingsVisitor& v) {
    v("jumpSpeed", jumpSpeed);
    v("hoverTime", hoverTime);
    v("jumpType", jumpType);
  }
};

using JumpSettingsRef = std::shared_ptr<JumpSettings>;

}  // namespace game
