#pragma once
// One message at a time in a box fitted to the text: it fades in, stays for a while or
// until told to go, and fades out. Every time here is real time, so neither a pause nor
// the game's time scale changes how long a message takes.
#include <cstdint>
#include <span>
#include <string>

#include "engine/engine.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace game {

enum class TextState : std::int32_t { None = 0, FadeIn = 1, Visible = 2, FadeOut = 3 };
inline std::span<const char* const> EnumNames(TextState) {
  static constexpr const char* names[] = {"None", "FadeIn", "Visible", "FadeOut"};
  return names;
}

class TutorialText : public engine::Component {
 public:
  engine::Ref<engine::RectTransform> textBackground;  // its width is fitted to the text
  engine::Ref<engine::Image> textBackgroundImage;     // faded with the text
  engine::Ref<engine::Text> textLabel;
  float backgroundPadding = 150.0f;  // interface units added to the text's width
  float fadeInTime = 0.5f;           // seconds; 0 or less shows the message at once
  float fadeOutTime = 0.5f;          // seconds; 0 or less takes it away at once
  float visibleTime = 0;
  bool stayVisible = false;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Update() override;

  // Shows a new message from alpha 0, whatever the state: it stays `visibleTime`
  // seconds after its fade-in, or until StartFadeOut while `stayVisible`.
  void SetText(const std::string& message, float visibleTime, bool stayVisible);
  // Ends the current message with a fade-out (again from its start when fading out).
  void StartFadeOut();

  TextState textState() const { return textState_; }
  float stateTimer() const { return stateTimer_; }
  // The alpha last given to the text and its box.
  float alpha() const { return alpha_; }

 private:
  void SetAlpha(float alpha);
  void Enter(TextState state, float timer);

  TextState textState_ = TextState::None;
  float stateTimer_ = 0;
  float alpha_ = 0;
};

}  // namespace game
