/*
 * Turns the device's samples and two sliders into the relaxed and clenched levels of the squeeze
 * detector. Slider changes and calibrations end in PassLevels, which hands both levels over
 * together or not at all. The guided calibration is split in two: OnSample gathers sums and peaks
 * as samples arrive, while Update runs the phases from Idle through Relax to Squeeze and back,
 * shows progress and works out the result. Both sides share guided_ and the counters, so a phase's
 * counters are reset where that phase begins.
 */
#include "game/ui/quorvel_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/ui/ui_system.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/squeeze/quorvel_controller.h"
#include "game/ui/force_plot.h"
#include "game/ui/menu.h"

namespace game {

namespace {
constexpr const char* kInverted = "The relaxed level must be below the clenched level";
}

void QuorvelMenu::VisitSettings(engine::SettingsVisitor& v) {
  v("relaxedButton", relaxedButton);
  v("relaxedSlider", relaxedSlider);
  v("relaxedValue", relaxedValue);
  v("clenchedButton", clenchedButton);
  v("clenchedSlider", clenchedSlider);
  v("clenchedValue", clenchedValue);
  v("levelsMessage", levelsMessage);
  v("plot", plot);
  v("guidedText", guidedText);
  v("guidedProgress", guidedProgress);
  v("guidedProgressWidth", guidedProgressWidth);
  v("relaxSeconds", relaxSeconds);
  v("squeezesToTake", squeezesToTake);
  v("guidedSqueezeRise", guidedSqueezeRise);
  v("noDataSeconds", noDataSeconds);
}

void QuorvelMenu::Start() {
  menu_ = Require<Menu>(Where::Scene);
  quorvelController_ = Require<QuorvelController>(Where::Scene);
  // Both levels are read before either slider moves, because a slider's change can hand the values
  // of both sliders back to the controller.
  const auto [relaxed, clenched] = quorvelController_->GetThresholds();
  relaxedSlider->SetValue(relaxed);
  clenchedSlider->SetValue(clenched);
  connection_ = engine::MakeRef(quorvelController_->connection());
  if (connection_)
    samples_ = connection_->SubscribeQuorvelData(*this, [this](const QuorvelData& s) { OnSample(s); });
  SetProgress(0);
}

int QuorvelMenu::ShownNumber(float value) {
  const float rounded = std::nearbyint(value);  // the default rounding: half to even
  // Written as a negated comparison so that NaN gives 0 too and never reaches the integer cast.
  // Halves go to the even neighbour: 2.5 shows 2 and 3.5 shows 4.
  if (!(rounded > 0)) return 0;
  return static_cast<int>(std::min(rounded, 100.0f));
}

// The number is updated before the levels are checked, so it follows the slider even when
// PassLevels refuses the pair.
void QuorvelMenu::SetShown(engine::Ref<engine::Slider>& slider, engine::Ref<engine::Text>& text) {
  const int n = ShownNumber(slider->Value());
  if (text) text->text = std::to_string(n);
  PassLevels();
}

void QuorvelMenu::SetRelaxedValue() { SetShown(relaxedSlider, relaxedValue); }
void QuorvelMenu::SetClenchedValue() { SetShown(clenchedSlider, clenchedValue); }

void QuorvelMenu::PassLevels() {
  const float relaxed = relaxedSlider->Value(), clenched = clenchedSlider->Value();
  // The wrong way round the squeeze threshold falls below the release threshold, and a
  // steady level would jump every few samples: such levels are neither applied nor stored.
  if (!(relaxed < clenched)) {
    // Equal levels land here too: 40 and 40 are refused just like 60 and 40. The detector keeps
    // the last accepted pair.
    if (levelsMessage) levelsMessage->text = kInverted;
    return;
  }
  if (levelsMessage && !levelsMessage->text.empty()) levelsMessage->text.clear();
  quorvelController_->SetThresholds(relaxed, clenched);
  quorvelController_->UpdateThresholds();
}

void QuorvelMenu::CalibrateRelaxed() {
  engine().ui().ClearSelection();
  // The result goes through the slider, so number, check and handover follow the same path as a
  // change by the player.
  relaxedSlider->SetValue(quorvelController_->CalibrateReleaseThreshold());
}

void QuorvelMenu::CalibrateClenched() {
  engine().ui().ClearSelection();
  clenchedSlider->SetValue(quorvelController_->CalibrateSqueezeThreshold());
}

// Leaving works even with levels the wrong way round: PassLevels then hands nothing over. A
// finished calibration's message stays, as only a running one is stopped.
void QuorvelMenu::GoBack() {
  if (guided_ != Guided::Idle) StopGuided("");
  PassLevels();
  menu_->SwitchMenu(MenuType::MainMenu);
}

// ---------------------------------------------------------------- plot and guided calibration

void QuorvelMenu::OnSample(const QuorvelData& sample) {
  const double now = engine().time().realTime;
  lastSampleTime_ = now;
  const float fsr1 = sample.fsr1, fsr2 = sample.fsr2;
  // The detector heard the sample first (it subscribed at its wake): a squeeze it just
  // detected shows as squeezing now.
  const bool squeezing = quorvelController_ && quorvelController_->squeezing();
  // True for the first sample of a squeeze only, so the plot gets one start mark per squeeze.
  const bool started = squeezing && !wasSqueezing_;
  wasSqueezing_ = squeezing;
  if (plot) plot->AddSample(now, fsr1, fsr2, started);

  const float mean = (fsr1 + fsr2) * 0.5f;
  if (guided_ == Guided::Relax) {
    relaxSum_ += mean;
    ++relaxCount_;
  } else if (guided_ == Guided::Squeeze) {
    // Peaks of a short moving mean, so one noisy sample does not make a squeeze.
    smooth_[smoothCount_ % 5] = mean;
    // The five slots are a ring. Until it is full only the filled slots are averaged: after three
    // samples n is 3. Resetting the count to 0 is therefore enough to forget old samples.
    ++smoothCount_;
    const int n = std::min(smoothCount_, 5);
    float level = 0;
    for (int i = 0; i < n; ++i) level += smooth_[i];
    level /= static_cast<float>(n);
    // Two limits keep a wobble from counting twice. With a relaxed level of 1000 and a rise of
    // 4000, a squeeze begins at 5000 and ends below 3000, so a dip to 4000 stays within the same
    // squeeze.
    if (!inSqueeze_ && level >= relaxedLevel_ + guidedSqueezeRise) {
      inSqueeze_ = true;
      peak_ = level;
    } else if (inSqueeze_) {
      peak_ = std::max(peak_, level);
      if (level < relaxedLevel_ + guidedSqueezeRise / 2) {
        inSqueeze_ = false;
        // A squeeze counts when it is let go, since only then is its highest level known.
        peakSum_ += peak_;
        ++peaks_;
      }
    }
  }
}

bool QuorvelMenu::Streaming() const {
  // Before the first sample lastSampleTime_ is far in the past, so an initialized device that has
  // sent nothing does not count as streaming.
  return connection_ && connection_->IsQuorvelInitialized() &&
         engine().time().realTime - lastSampleTime_ <= static_cast<double>(noDataSeconds);
}

void QuorvelMenu::SetGuidedText(std::string_view text) {
  if (guidedText && guidedText->text != text) guidedText->text.assign(text);
}

void QuorvelMenu::SetProgress(float fraction) {
  if (guidedProgress) guidedProgress->size.x = guidedProgressWidth * engine::Clamp01(fraction);
}

void QuorvelMenu::StopGuided(std::string_view message) {
  guided_ = Guided::Idle;
  SetGuidedText(message);
  SetProgress(0);
}

// Pressing the button during a calibration starts it over from the relax phase; a failed check
// ends the running one.
void QuorvelMenu::StartGuidedCalibration() {
  engine().ui().ClearSelection();
  if (!connection_ || connection_->quorvelState() != QuorvelState::Initialized) {
    StopGuided("No device connected: connect it on the main page first");
    return;
  }
  if (!Streaming()) {
    StopGuided("The device sends no data yet");
    return;
  }
  guided_ = Guided::Relax;
  guidedElapsed_ = 0;
  relaxSum_ = 0;
  relaxCount_ = 0;
  SetProgress(0);
}

void QuorvelMenu::Update() {
  const engine::GameObject* page = menu_->quorvelMenu.Get();
  const bool shown = page && page->ActiveInHierarchy();
  if (shown && plot) {
    // The plot's scale is the sliders' own: 0 % at its floor, 100 % at its top.
    const QuorvelController& d = *quorvelController_;
    // Copied on each frame the page is shown, so the plot follows changes to the controller's
    // range.
    plot->levelBottom = d.minimumThreshold;
    plot->levelTop = d.maximumThreshold;
    plot->Layout(engine().time().realTime, PlotLevels{d.relaxedLevel(), d.clenchedLevel(), d.squeezeThreshold,
                                                      d.releaseThreshold, d.restLevel()});
  }
  if (guided_ == Guided::Idle) return;
  // The page can also go away without GoBack, for example through Menu::HideMenu; the calibration
  // ends then as well.
  if (!shown) {
    StopGuided("");
    return;
  }
  if (!Streaming()) {
    StopGuided("The device stopped sending data: calibration stopped");
    return;
  }
  if (guided_ == Guided::Relax) {
    // Unscaled time, because the game is paused while the menu is up.
    guidedElapsed_ += time().unscaledDeltaTime;
    const double left = std::max(0.0, relaxSeconds - guidedElapsed_);
    // Relaxing fills the first half of the bar: 1 s of 2 gives 0.25. The lower bound avoids a
    // division by zero when relaxSeconds is 0.
    SetProgress(static_cast<float>(guidedElapsed_ / std::max(0.001f, relaxSeconds)) * 0.5f);
    char line[64];
    std::snprintf(line, sizeof line, "Relax your hand: %.1f s", left);
    SetGuidedText(line);
    if (guidedElapsed_ < relaxSeconds) return;
    // The level is the mean over the whole phase. The count is at least 1 here, so a phase without
    // samples gives 0 instead of dividing by zero.
    relaxedLevel_ = static_cast<float>(relaxSum_ / static_cast<double>(std::max(1L, relaxCount_)));
    // From now on OnSample compares against relaxedLevel_, which is why that is set first. The
    // code runs on into the squeeze part, so the new prompt shows in this same frame.
    guided_ = Guided::Squeeze;
    smoothCount_ = 0;
    inSqueeze_ = false;
    peakSum_ = 0;
    peaks_ = 0;
  }
  const int want = std::max(1, squeezesToTake);
  // Squeezes fill the second half: one of three gives about 0.67.
  SetProgress(0.5f + 0.5f * static_cast<float>(peaks_) / static_cast<float>(want));
  char line[64];
  std::snprintf(line, sizeof line, "Squeeze firmly %d times: %d done", want, peaks_);
  SetGuidedText(line);
  if (peaks_ < want) return;

  const float relaxed = quorvelController_->LevelToPercent(relaxedLevel_);
  // At least one peak has been counted here, since want is never below 1.
  const float clenched = quorvelController_->LevelToPercent(peakSum_ / static_cast<float>(peaks_));
  guided_ = Guided::Idle;
  SetProgress(1);
  // Through the sliders, as a player's own setting goes: their changes hand the levels over.
  relaxedSlider->SetValue(relaxed);
  // If the new relaxed level is above the old clenched one, the first change is refused and this
  // second one passes the pair. With an old clenched level of 30 and new levels 35 and 80, 35
  // against 30 fails, then 35 against 80 is accepted.
  clenchedSlider->SetValue(clenched);
  std::snprintf(line, sizeof line, "Calibrated: relaxed %d %%, clenched %d %%", ShownNumber(relaxed),
                ShownNumber(clenched));
  SetGuidedText(line);
}

}  // namespace game
