#pragma once
// The main page: start or resume, the device's connection and calibration, the sound
// and music switches and volumes (kept in the settings store).
#include <string>

#include "engine/engine.h"
#include "engine/render/text.h"
#include "engine/ui/selectable.h"

namespace game {

class AudioController;
class QuorvelAdapter;

class MainMenu : public engine::Component {
 public:
  // Honoured only while a device source runs: without one the game is played on the
  // keyboard, and the start button must stay usable.
  bool requireQuorvel = true;
  engine::Ref<engine::Button> startButton;
  engine::Ref<engine::Button> connectButton;
  engine::Ref<engine::Button> configureButton;
  engine::Ref<engine::Text> connectText;
  engine::Ref<engine::Button> soundButton;
  engine::Ref<engine::Button> noSoundButton;
  engine::Ref<engine::Slider> soundSlider;
  engine::Ref<engine::Button> musicButton;
  engine::Ref<engine::Button> noMusicButton;
  engine::Ref<engine::Slider> musicSlider;
  engine::Ref<AudioController> soundController;
  engine::Ref<AudioController> musicController;
  bool soundEnabled = true;
  float soundVolume = 0.5f;
  bool musicEnabled = true;
  float musicVolume = 0.25f;
  std::string soundVolumeKey = "soundVolume";
  std::string soundEnabledKey = "soundEnabled";
  std::string musicVolumeKey = "musicVolume";
  std::string musicEnabledKey = "musicEnabled";

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  void SetSoundEnabled(bool enabled);
  void SetMusicEnabled(bool enabled);
  void ChangeSoundVolume();
  void ChangeMusicVolume();

  // requireQuorvel as it applies now: true only while a device source runs.
  bool RequiresQuorvel() const;

 private:
  struct Channel {
    engine::Ref<engine::Slider>* slider;
    engine::Ref<AudioController>* controller;
    engine::Ref<engine::Button>* onButton;
    engine::Ref<engine::Button>* offButton;
    float* volume;
    bool* enabled;
    std::string* volumeKey;
    std::string* enabledKey;
  };
  Channel sound() { return {&soundSlider, &soundController, &soundButton, &noSoundButton, &soundVolume, &soundEnabled, &soundVolumeKey, &soundEnabledKey}; }
  Channel music() { return {&musicSlider, &musicController, &musicButton, &noMusicButton, &musicVolume, &musicEnabled, &musicVolumeKey, &musicEnabledKey}; }
  // Shows the channel's switch, applies it and the volume to its source, and stores the
  // switch (and the volume, unless only the switch changed) with one save.
  void Apply(Channel c, bool storeVolume = true);
  void ChangeVolume(Channel c);

  engine::Ref<QuorvelAdapter> quorvelAdapter_;
  bool deviceSource_ = false;
};

}  // namespace game
