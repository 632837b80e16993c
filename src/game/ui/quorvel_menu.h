#pragma once
// The calibration page: the relaxed and clenched levels of the device as two sliders with
// their numbers and calibrate buttons, handed to the squeeze detector on every change;
// a live plot of the device's level against them; and a guided calibration (relax, then
// squeeze three times).
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/render/text.h"
#include "engine/ui/selectable.h"
#include "game/device/quorvel/quorvel_data.h"

namespace game {

class ForcePlot;
class Menu;
class QuorvelAdapter;
class QuorvelController;

class QuorvelMenu : public engine::Component {
 public:
  engine::Ref<engine::Button> relaxedButton;
  engine::Ref<engine::Slider> relaxedSlider;
  engine::Ref<engine::Text> relaxedValue;
  engine::Ref<engine::Button> clenchedButton;
  engine::Ref<engine::Slider> clenchedSlider;
  engine::Ref<engine::Text> clenchedValue;
  // Beyond the two levels: what is wrong with them, the plot, the guided calibration.
  engine::Ref<engine::Text> levelsMessage;
  engine::Ref<ForcePlot> plot;
  engine::Ref<engine::Text> guidedText;
  engine::Ref<engine::RectTransform> guidedProgress;  // its width follows the progress
  float guidedProgressWidth = 300;                     // canvas units at 100 %
  float relaxSeconds = 2;
  int squeezesToTake = 3;
  // Raw units above the relaxed level that count as a squeeze in the guided calibration;
  // a squeeze ends when the level falls back below half of it.
  float guidedSqueezeRise = 4000;
  float noDataSeconds = 1;  // no sample for this long: the device is not streaming

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  void CalibrateRelaxed();
  void CalibrateClenched();
  void SetRelaxedValue();
  void SetClenchedValue();
  void GoBack();
  void StartGuidedCalibration();

  // The number shown for a slider value: rounded half to even, then clamped to 0..100.
  static int ShownNumber(float value);

  enum class Guided { Idle, Relax, Squeeze };
  Guided guided() const { return guided_; }

 private:
  void SetShown(engine::Ref<engine::Slider>& slider, engine::Ref<engine::Text>& text);
  // Hands both slider values to the detector, unless they are the wrong way round.
  void PassLevels();
  void OnSample(const QuorvelData& sample);
  bool Streaming() const;
  void StopGuided(std::string_view message);
  void SetGuidedText(std::string_view text);
  void SetProgress(float fraction);

  engine::Ref<Menu> menu_;
  engine::Ref<QuorvelController> quorvelController_;
  engine::Ref<QuorvelAdapter> connection_;
  engine::CallbackList<const QuorvelData&>::Subscription samples_;
  double lastSampleTime_ = -1e9;
  bool wasSqueezing_ = false;

  Guided guided_ = Guided::Idle;
  double guidedElapsed_ = 0;
  double relaxSum_ = 0;
  long relaxCount_ = 0;
  float relaxedLevel_ = 0;
  float smooth_[5] = {};
  int smoothCount_ = 0;
  bool inSqueeze_ = false;
  float peak_ = 0;
  float peakSum_ = 0;
  int peaks_ = 0;
};

}  // namespace game
