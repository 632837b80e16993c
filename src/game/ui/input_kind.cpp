/*
 * Each frame InputKind reduces key and pointer events to one remembered kind, and InputWording
 * polls the result and copies the matching string into its Text. A connected device overrides the
 * remembered kind without erasing it, so the hands' kind shows again once the device is gone. The
 * remembered kind is also written to an engine service, from which the next scene's Start reads
 * it.
 */
#include "game/ui/input_kind.h"

#include "engine/input/input.h"
#include "game/device/quorvel/quorvel_adapter.h"

namespace game {

std::span<const char* const> EnumNames(InputKindType) {
  // Indexed by the enum's value in Update's trace, so the order must match InputKindType.
  static constexpr const char* names[] = {"Keys", "Touch", "Device"};
  return names;
}

InputKind::Memory& InputKind::memory() {
  if (!engine().GetService<Memory>()) engine().SetService(std::make_shared<Memory>());
  return *engine().GetService<Memory>();
}

void InputKind::VisitSettings(engine::SettingsVisitor& v) { v("firstKind", firstKind); }

void InputKind::Start() {
  connection_ = Find<QuorvelAdapter>(Where::Scene);
  // Both start equal, so the trace reports only changes from the starting kind.
  lastUsed_ = traced_ = memory().lastUsed.value_or(firstKind);
}

bool InputKind::DeviceConnected() const {
  const QuorvelAdapter* c = connection_.Get();
  return c && c->IsQuorvelInitialized();
}

InputKindType InputKind::Current() const { return DeviceConnected() ? InputKindType::Device : lastUsed_; }

void InputKind::Update() {
  const engine::Input& in = input();
  // Keys the interface used read as not down any more, but they are still held.
  for (int k = static_cast<int>(engine::Key::Unknown) + 1; k < static_cast<int>(engine::Key::Count); ++k)
    if (in.KeyDown(static_cast<engine::Key>(k)) || in.KeyHeld(static_cast<engine::Key>(k))) {
      lastUsed_ = InputKindType::Keys;
      break;
    }
  // Runs after the keys, so a press in the same frame as a held key wins; of several presses, the
  // last one counts.
  for (const engine::PointerEvent& e : in.PointerEvents())
    if (e.kind == engine::PointerEvent::Kind::Down)
      lastUsed_ = e.pointer == engine::kMousePointer ? InputKindType::Keys : InputKindType::Touch;
  memory().lastUsed = lastUsed_;
  const InputKindType now = Current();
  if (now != traced_) {
    traced_ = now;
    engine().Trace("inputKind", {{"kind", EnumNames(now)[static_cast<std::size_t>(now)]}});
  }
}

InputKindType InputKind::Of(const engine::Component& asking) {
  const InputKind* k = asking.scene().FindObjectOfType<InputKind>();
  return k ? k->Current() : InputKindType::Keys;
}

void InputWording::VisitSettings(engine::SettingsVisitor& v) {
  v("keys", keys);
  v("touch", touch);
  v("device", device);
}

void InputWording::Start() {
  kind_ = Find<InputKind>(Where::Scene);
  text_ = Require<engine::Text>();
  Update();
}

const std::string& InputWording::For(InputKindType kind, InputKindType lastUsed) const {
  if (kind == InputKindType::Device && !device.empty()) return device;
  // With no device words, lastUsed picks the text: Device with lastUsed Touch gives `touch`.
  if (kind == InputKindType::Device) kind = lastUsed;
  return kind == InputKindType::Touch ? touch : keys;
}

void InputWording::Update() {
  const InputKind* k = kind_.Get();
  const std::string& words =
      k ? For(k->Current(), k->LastUsed()) : For(InputKindType::Keys, InputKindType::Keys);
  // Writes only on a difference, so an unchanged text is not assigned every frame.
  if (engine::Text* t = text_.Get(); t && t->text != words) t->text = words;
}

}  // namespace game
