/*
 * Drives a message box through fade-in, visible and fade-out with one countdown. SetText fills and
 * sizes the box and starts the fade-in; Update counts stateTimer_ down and moves to the next state
 * when it drops below zero. Each state sets the alpha itself, so a change of state shows from the
 * following Update on.
 */
#include "game/ui/tutorial_text.h"

#include <algorithm>

namespace game {

void TutorialText::VisitSettings(engine::SettingsVisitor& v) {
  v("textBackground", textBackground);
  v("textBackgroundImage", textBackgroundImage);
  v("textLabel", textLabel);
  v("backgroundPadding", backgroundPadding);
  v("fadeInTime", fadeInTime);
  v("fadeOutTime", fadeOutTime);
  v("visibleTime", visibleTime);
  v("stayVisible", stayVisible);
}

void TutorialText::SetText(const std::string& message, float visible, bool stay) {
  if (engine::Text* label = textLabel.Get()) label->text = message;
  if (engine::RectTransform* box = textBackground.Get()) {
    // Measured after the label has its new text, otherwise the box would fit the previous message.
    const float textWidth = textLabel ? textLabel->PreferredWidth() : 0;
    box->size.x = textWidth + backgroundPadding;
  }
  visibleTime = visible;
  stayVisible = stay;
  Enter(TextState::FadeIn, fadeInTime);
  if (textLabel) textLabel->gameObject().SetActive(true);
  if (textBackground) textBackground->gameObject().SetActive(true);
  // Hides the new words until Update fades them in; a message replaced while visible would
  // otherwise flash at its old alpha.
  SetAlpha(0);
}

void TutorialText::StartFadeOut() {
  // With nothing on screen, a fade-out would bring the old text back at nearly full alpha before
  // fading it.
  if (textState_ == TextState::None) return;
  Enter(TextState::FadeOut, fadeOutTime);
}

void TutorialText::Enter(TextState state, float timer) {
  textState_ = state;
  stateTimer_ = timer;
}

// A fade whose length is 0 or less is instant: its ratio would be 0/0 (or of the wrong
// sign), and a NaN alpha must never reach the drawing.
void TutorialText::Update() {
  const float dt = time().unscaledDeltaTime;
  switch (textState_) {
    case TextState::None:
      SetAlpha(0);
      break;
    case TextState::FadeIn:
      if (fadeInTime <= 0) {
        SetAlpha(1);
        Enter(TextState::Visible, visibleTime);
        break;
      }
      // The timer runs down, so the ratio is inverted: with fadeInTime 0.5, after 0.1 s the timer
      // is 0.4, the ratio 0.8 and the alpha 0.2.
      stateTimer_ -= dt;
      if (stateTimer_ >= 0)
        SetAlpha(1 - std::clamp(stateTimer_ / fadeInTime, 0.0f, 1.0f));
      else
        Enter(TextState::Visible, visibleTime);
      break;
    case TextState::Visible:
      if (stayVisible) {
        SetAlpha(1);
        break;
      }
      stateTimer_ -= dt;
      if (stateTimer_ >= 0)
        SetAlpha(1);
      else
        Enter(TextState::FadeOut, fadeOutTime);
      break;
    case TextState::FadeOut:
      if (fadeOutTime <= 0) {
        SetAlpha(0);
        Enter(TextState::None, 0);
        break;
      }
      stateTimer_ -= dt;
      if (stateTimer_ >= 0)
        SetAlpha(std::clamp(stateTimer_ / fadeOutTime, 0.0f, 1.0f));
      else
        Enter(TextState::None, 0);
      break;
  }
}

// Red, green and blue of both stay as the scene gave them.
void TutorialText::SetAlpha(float alpha) {
  alpha_ = alpha;
  if (engine::Text* label = textLabel.Get()) label->color.a = alpha;
  if (engine::Image* image = textBackgroundImage.Get()) image->color.a = alpha;
}

}  // namespace game
