#include "game/ui/main_menu.h"

#include "engine/settings/settings_store.h"
#include "game/device/link/ble_backends.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/ui/audio_controller.h"

namespace game {

void MainMenu::VisitSettings(engine::SettingsVisitor& v) {
  v("requireQuorvel", requireQuorvel);
  v("startButton", startButton);
  v("connectButton", connectButton);
  v("configureButton", configureButton);
  v("connectText", connectText);
  v("soundButton", soundButton);
  v("noSoundButton", noSoundButton);
  v("soundSlider", soundSlider);
  v("musicButton", musicButton);
  v("noMusicButton", noMusicButton);
  v("musicSlider", musicSlider);
  v("soundController", soundController);
  v("musicController", musicController);
  v("soundEnabled", soundEnabled);
  v("soundVolume", soundVolume);
  v("musicEnabled", musicEnabled);
  v("musicVolume", musicVolume);
  v("soundVolumeKey", soundVolumeKey);
  v("soundEnabledKey", soundEnabledKey);
  v("musicVolumeKey", musicVolumeKey);
  v("musicEnabledKey", musicEnabledKey);
}

void MainMenu::Start() {
  quorvelAdapter_ = Require<QuorvelAdapter>(Where::Scene);
  deviceSource_ = !BleBackends::Of(engine()).NoDevice();

  engine::SettingsStore& store = engine().settingsStore();
  if (store.HasKey(soundVolumeKey)) soundVolume = store.GetFloat(soundVolumeKey);
  const bool soundOn = !store.HasKey(soundEnabledKey) || store.GetInt(soundEnabledKey) != 0;
  if (store.HasKey(musicVolumeKey)) musicVolume = store.GetFloat(musicVolumeKey);
  const bool musicOn = !store.HasKey(musicEnabledKey) || store.GetInt(musicEnabledKey) != 0;
  // The volumes first: setting a slider runs its change, which switches the sound on;
  // the stored switch is applied after it and wins.
  ApplyVolume(sound(), true);
  soundEnabled = soundOn;
  ApplySwitch(sound());
  ApplyVolume(music(), true);
  musicEnabled = musicOn;
  ApplySwitch(music());
}

bool MainMenu::RequiresQuorvel() const { return requireQuorvel && deviceSource_; }

void MainMenu::ApplyVolume(Channel c, bool updateSlider) {
  if (updateSlider && *c.slider) (*c.slider)->SetValue(*c.volume);
  if (*c.controller) (*c.controller)->SetVolume(*c.volume);
  engine::SettingsStore& store = engine().settingsStore();
  store.SetFloat(*c.volumeKey, *c.volume);
  store.Save();
}

void MainMenu::ApplySwitch(Channel c) {
  if (*c.onButton) (*c.onButton)->gameObject().SetActive(*c.enabled);
  if (*c.offButton) (*c.offButton)->gameObject().SetActive(!*c.enabled);
  if (*c.controller) (*c.controller)->SetEnabled(*c.enabled);
  engine::SettingsStore& store = engine().settingsStore();
  store.SetInt(*c.enabledKey, *c.enabled ? 1 : 0);
  store.Save();
}

void MainMenu::ChangeVolume(Channel c) {
  if (*c.slider) *c.volume = (*c.slider)->Value();
  ApplyVolume(c, false);
  *c.enabled = true;
  ApplySwitch(c);
}

void MainMenu::SetSoundEnabled(bool enabled) {
  soundEnabled = enabled;
  ApplySwitch(sound());
}

void MainMenu::SetMusicEnabled(bool enabled) {
  musicEnabled = enabled;
  ApplySwitch(music());
}

void MainMenu::ChangeSoundVolume() { ChangeVolume(sound()); }
void MainMenu::ChangeMusicVolume() { ChangeVolume(music()); }

void MainMenu::Update() {
  const char* text = nullptr;
  bool start = false, connect = false, configure = false;
  // After a loss the player may play on with the keyboard while the device is won back.
  const bool free = !RequiresQuorvel() || quorvelAdapter_->LinkLost();
  switch (quorvelAdapter_->quorvelState()) {
    case QuorvelState::NotInitialized: text = "Connect"; start = free; connect = true; break;
    case QuorvelState::Initializing:
    case QuorvelState::WaitingForData: text = "Connecting"; start = free; break;
    case QuorvelState::Initialized: text = "Connected"; start = true; configure = true; break;
    case QuorvelState::Failed: text = "Retry connect"; start = free; connect = true; break;
    default: return;
  }
  if (connectText && connectText->text != text) connectText->text = text;
  if (startButton) startButton->interactable = start;
  if (connectButton) connectButton->interactable = connect;
  if (configureButton) configureButton->interactable = configure;
}

}  // namespace game
