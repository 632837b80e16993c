/*
 * Puts up a timed banner when a stage is entered and takes it down again. The callback subscribed
 * in Start runs Show, which sets the words and restarts the clock; Update then moves the clock on
 * and sets the alpha until Hide ends it. elapsed_ is both clock and shown flag, so a stage entered
 * while a banner is up restarts that banner.
 */
#include "game/ui/stage_banner.h"

#include <algorithm>

#include "game/flow/game_progress.h"

namespace game {

void StageBanner::VisitSettings(engine::SettingsVisitor& v) {
  v("banner", banner);
  v("title", title);
  v("subtitle", subtitle);
  v("titlePrefix", titlePrefix);
  v("finalTitle", finalTitle);
  v("subtitleText", subtitleText);
  v("showTime", showTime);
  v("fadeTime", fadeTime);
  v("stageSound", stageSound);
  v("soundSettings", soundSettings);
}

void StageBanner::Start() {
  auto progress = Require<GameProgress>(Where::Scene);
  stages_ = progress->StageCount();
  stageSubscription_ = progress->SubscribeStageEntered(*this, [this](int stage) { Show(stage); });
  audioSource_ = Find<engine::AudioSource>();
  // The source's own volume is kept because Show overwrites it; scaling from this base stops the
  // factor from compounding stage after stage.
  if (audioSource_) volume_ = audioSource_->volume;
  if (engine::GameObject* root = banner.Get(); root && root->ActiveSelf()) root->SetActive(false);
}

std::string StageBanner::TitleFor(int stage, int stages) const {
  // With 5 stages, stage 5 gets finalTitle. A single stage fails the second test and reads as 1 of
  // 1.
  if (stage >= stages && stages > 1) return finalTitle;
  return titlePrefix + std::to_string(stage) + " of " + std::to_string(stages);
}

void StageBanner::Show(int stage) {
  const std::string words = TitleFor(stage, stages_);
  if (engine::Text* t = title.Get()) t->text = words;
  if (engine::Text* t = subtitle.Get()) t->text = stage > 1 ? subtitleText : "";
  if (engine::GameObject* root = banner.Get()) {
    if (!root->ActiveSelf()) root->SetActive(true);
    if (faded_.empty()) faded_.Take(*root);  // the alphas the scene gave, taken once
  }
  elapsed_ = 0;
  faded_.Apply(fadeTime > 0 ? 0.0f : 1.0f);
  engine().Trace("banner", {{"stage", stage}, {"text", words}, {"shown", true}});
  if (stage <= 1 || !stageSound || !audioSource_) return;
  if (engine::AudioSource* settings = soundSettings.Get()) {
    audioSource_->enabled = settings->enabled;
    audioSource_->volume = volume_ * settings->volume;
  }
  audioSource_->Stop();
  audioSource_->clip = stageSound;
  if (audioSource_->enabled) audioSource_->Play();
}

void StageBanner::Hide() {
  elapsed_ = -1;
  if (engine::GameObject* root = banner.Get(); root && root->ActiveSelf()) root->SetActive(false);
  engine().Trace("banner", {{"stage", -1}, {"text", ""}, {"shown", false}});
}

void StageBanner::Update() {
  if (elapsed_ < 0) return;
  // Real time: a banner over a menu's pause still goes in its time.
  elapsed_ += time().unscaledDeltaTime;
  if (elapsed_ >= showTime) {
    Hide();
    return;
  }
  const float in = fadeTime > 0 ? elapsed_ / fadeTime : 1.0f;
  const float out = fadeTime > 0 ? (showTime - elapsed_) / fadeTime : 1.0f;
  // The smaller ramp wins. With showTime 2.2 and fadeTime 0.3, both 0.15 s and 2.05 s give alpha
  // 0.5, and the clamp holds 1 in between.
  faded_.Apply(std::clamp(std::min(in, out), 0.0f, 1.0f));
}

}  // namespace game
