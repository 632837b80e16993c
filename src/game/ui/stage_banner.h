#pragma once
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "game/ui/fade_group.h"

namespace game {

// A short banner in the middle of the screen each time a progress stage is entered:
// "Stage 2 of 5" (the last one "Final stage"), faded in and out over `showTime` real
// seconds, with `stageSound` on the object's own audio source from the second stage on
// (the first starts the scored run, which has its own sound). The source follows the
// sound switch and volume of `soundSettings`, as the run's other sounds do.
class StageBanner : public engine::Component {
 public:
  engine::Ref<engine::GameObject> banner;
  engine::Ref<engine::Text> title;
  engine::Ref<engine::Text> subtitle;
  std::string titlePrefix = "Stage ";
  std::string finalTitle = "Final stage";
  std::string subtitleText = "Faster now!";
  float showTime = 2.2f;
  float fadeTime = 0.3f;
  engine::Asset<engine::SoundClip> stageSound;
  engine::Ref<engine::AudioSource> soundSettings;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  // The banner's words for a stage of `stages`.
  std::string TitleFor(int stage, int stages) const;
  bool shown() const { return elapsed_ >= 0; }

 private:
  void Show(int stage);
  void Hide();

  engine::CallbackList<int>::Subscription stageSubscription_;
  engine::Ref<engine::AudioSource> audioSource_;
  FadeGroup faded_;
  int stages_ = 0;
  float volume_ = 1;
  float elapsed_ = -1;  // < 0: not shown
};

}  // namespace game
