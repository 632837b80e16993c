#pragma once
// Which input the player is using: the one place every text asks before it names a
// control. The last key, or the last press of a finger or the mouse, tells keys (the
// mouse is a desktop's, so it counts as keys) from touch; a connected squeeze device
// comes before both. Before any input the game speaks of keys; what the hands used is kept
// across scene reloads (Play again), so a new run speaks as the last one did.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/engine.h"
#include "engine/render/text.h"

namespace game {

class QuorvelAdapter;

enum class InputKindType : std::int32_t { Keys, Touch, Device };
std::span<const char* const> EnumNames(InputKindType);

class InputKind : public engine::Component {
 public:
  // What the texts speak of before the player has used anything: a phone's page says Touch.
  InputKindType firstKind = InputKindType::Keys;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  // Device while one is connected, otherwise the last input used.
  InputKindType Current() const;
  // Keys or Touch: what the player's hands last used.
  InputKindType LastUsed() const { return lastUsed_; }
  bool DeviceConnected() const;

  // The scene's InputKind's current kind, or Keys when the scene has none.
  static InputKindType Of(const engine::Component& asking);

 private:
  // Kept by the engine, which outlives the scene.
  struct Memory {
    std::optional<InputKindType> lastUsed;
  };
  Memory& memory();

  engine::Ref<QuorvelAdapter> connection_;
  InputKindType lastUsed_ = InputKindType::Keys;
  InputKindType traced_ = InputKindType::Keys;
};

// A text that names the controls of the input in use: `keys`, `touch` or `device` by
// the scene's InputKind. An empty `device` text falls back to the hands' own input.
class InputWording : public engine::Component {
 public:
  std::string keys;
  std::string touch;
  std::string device;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  // The words for a kind, the fallback applied.
  const std::string& For(InputKindType kind, InputKindType lastUsed) const;

 private:
  engine::Ref<InputKind> kind_;
  engine::Ref<engine::Text> text_;
};

}  // namespace game
