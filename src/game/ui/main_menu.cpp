/*
 * Keeps two audio channels and the device's connection state in step with the page's widgets. The
 * sound and music channels are bundles of pointers to the component's own fields, so one set of
 * code loads, shows and stores both. Start reads the settings store into the fields and applies
 * them; later switch and slider changes go through Apply, which updates buttons and audio source
 * and saves. Separately, Update turns the adapter's state into a label and three button states on
 * every frame.
 */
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
  for (Channel c : {sound(), music()}) {
    // A stored volume replaces the configured one; without its key the configured value stays. The
    // switch differs: without its key the channel is on, whatever the enabled field was set to.
    if (store.HasKey(*c.volumeKey)) *c.volume = store.GetFloat(*c.volumeKey);
    *c.enabled = !store.HasKey(*c.enabledKey) || store.GetInt(*c.enabledKey) != 0;
    // Shown without running the slider's change, which is the player's (and switches the channel on).
    if (*c.slider) (*c.slider)->SetValueWithoutNotify(*c.volume);
    // This also writes the values back, so after the first start the keys exist.
    Apply(c);
  }
}

// Start must have run first: until then deviceSource_ is false and the device counts as not
// required.
bool MainMenu::RequiresQuorvel() const { return requireQuorvel && deviceSource_; }

// The channel comes by value, but its members are pointers, so the copy still reaches this
// component's fields.
void MainMenu::Apply(Channel c, bool storeVolume) {
  if (*c.onButton) (*c.onButton)->gameObject().SetActive(*c.enabled);
  if (*c.offButton) (*c.offButton)->gameObject().SetActive(!*c.enabled);
  if (*c.controller) {
    (*c.controller)->SetVolume(*c.volume);
    (*c.controller)->SetEnabled(*c.enabled);
  }
  engine::SettingsStore& store = engine().settingsStore();
  if (storeVolume) store.SetFloat(*c.volumeKey, *c.volume);
  store.SetInt(*c.enabledKey, *c.enabled ? 1 : 0);
  store.Save();
}

// Moving the volume always switches the channel on.
void MainMenu::ChangeVolume(Channel c) {
  // Without a slider the volume keeps its value, and the channel is still switched on and stored.
  if (*c.slider) *c.volume = (*c.slider)->Value();
  *c.enabled = true;
  Apply(c);
}

void MainMenu::SetSoundEnabled(bool enabled) {
  soundEnabled = enabled;
  Apply(sound(), false);
}

void MainMenu::SetMusicEnabled(bool enabled) {
  musicEnabled = enabled;
  Apply(music(), false);
}

void MainMenu::ChangeSoundVolume() { ChangeVolume(sound()); }
void MainMenu::ChangeMusicVolume() { ChangeVolume(music()); }

void MainMenu::Update() {
  const char* text = nullptr;
  // Each case sets only what it allows. With a required device, no lost link and the state Failed,
  // start stays off and connect goes on.
  bool start = false, connect = false, configure = false;
  // After a loss the player may play on with the keyboard while the device is won back.
  const bool free = !RequiresQuorvel() || quorvelAdapter_->LinkLost();
  switch (quorvelAdapter_->quorvelState()) {
    case QuorvelState::NotInitialized: text = "Connect"; start = free; connect = true; break;
    case QuorvelState::Initializing:
    case QuorvelState::WaitingForData: text = "Connecting"; start = free; break;
    case QuorvelState::Initialized: text = "Connected"; start = true; configure = true; break;
    case QuorvelState::Failed: text = "Retry connect"; start = free; connect = true; break;
    // A state without a case leaves label and buttons as the last frame set them.
    default: return;
  }
  if (connectText && connectText->text != text) connectText->text = text;
  if (startButton) startButton->interactable = start;
  if (connectButton) connectButton->interactable = connect;
  if (configureButton) configureButton->interactable = configure;
}

}  // namespace game
