/*
 * Ties the interface's component classes and some of their methods to string names in the engine's
 * registry. Component types come first, then the actions, each given as a component name, a method
 * name and a member pointer. The names are plain string literals, so the compiler does not check
 * them against the classes they stand beside.
 */
#include "engine/engine.h"
#include "game/register_components.h"
#include "game/ui/audio_controller.h"
#include "game/ui/connect_sound.h"
#include "game/ui/device_indicator.h"
#include "game/ui/force_plot.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/hand_notice.h"
#include "game/ui/history_menu.h"
#include "game/ui/input_kind.h"
#include "game/ui/instructions_menu.h"
#include "game/ui/life_sprite_controller.h"
#include "game/ui/link_lost_message.h"
#include "game/ui/lives_bar.h"
#include "game/ui/main_menu.h"
#include "game/ui/menu.h"
#include "game/ui/quorvel_menu.h"
#include "game/ui/score_text.h"
#include "game/ui/stage_banner.h"
#include "game/ui/tutorial_guide.h"
#include "game/ui/tutorial_text.h"

namespace game {

// Renaming a class or method in C++ leaves its string here unchanged, and whatever refers to the
// string goes on using the old name. The component name of each action repeats one registered in
// the first block, so the two have to be changed together.
void RegisterUiComponents(engine::Registry& registry) {
  registry.Register<DeviceIndicator>("DeviceIndicator");
  registry.Register<Menu>("Menu");
  registry.Register<MainMenu>("MainMenu");
  registry.Register<InstructionsMenu>("InstructionsMenu");
  registry.Register<AudioController>("AudioController");
  registry.Register<QuorvelMenu>("QuorvelMenu");
  registry.Register<ForcePlot>("ForcePlot");
  registry.Register<LivesBar>("LivesBar");
  registry.Register<LifeSpriteController>("LifeSpriteController");
  registry.Register<ScoreText>("ScoreText");
  registry.Register<GameOverPanel>("GameOverPanel");
  registry.Register<ConnectSound>("ConnectSound");
  registry.Register<TutorialText>("TutorialText");
  registry.Register<TutorialGuide>("TutorialGuide");
  registry.Register<HistoryMenu>("HistoryMenu");
  registry.Register<LinkLostMessage>("LinkLostMessage");
  registry.Register<InputKind>("InputKind");
  registry.Register<InputWording>("InputWording");
  registry.Register<StageBanner>("StageBanner");
  registry.Register<HandNotice>("HandNotice");

  // Takes a MenuType and throws for a value that is none of the four pages.
  registry.RegisterAction("Menu", "SwitchMenu", &Menu::SwitchMenu);
  // Takes the force flag: with false the call does nothing while a page is up, with true it
  // switches to the main page, or to the instructions on a first launch.
  registry.RegisterAction("Menu", "ShowMenu", &Menu::ShowMenu);
  // Does more than hide: after game over it restarts the game instead of resuming it.
  registry.RegisterAction("Menu", "HideMenu", &Menu::HideMenu);
  registry.RegisterAction("Menu", "QuitGame", &Menu::QuitGame);
  // These four take no argument, so a caller can pick a page without supplying a MenuType value.
  registry.RegisterAction("Menu", "SwitchToMainMenu", &Menu::SwitchToMainMenu);
  registry.RegisterAction("Menu", "SwitchToInstructionsMenu", &Menu::SwitchToInstructionsMenu);
  registry.RegisterAction("Menu", "SwitchToQuorvelMenu", &Menu::SwitchToQuorvelMenu);
  registry.RegisterAction("Menu", "SwitchToHistoryMenu", &Menu::SwitchToHistoryMenu);
  // The two switches take the new state and store it without storing the volume.
  registry.RegisterAction("MainMenu", "SetSoundEnabled", &MainMenu::SetSoundEnabled);
  registry.RegisterAction("MainMenu", "SetMusicEnabled", &MainMenu::SetMusicEnabled);
  // The volume actions take no value. They read the slider themselves, so it must already hold the
  // new volume when they run, and they switch the channel on.
  registry.RegisterAction("MainMenu", "ChangeSoundVolume", &MainMenu::ChangeSoundVolume);
  registry.RegisterAction("MainMenu", "ChangeMusicVolume", &MainMenu::ChangeMusicVolume);
  registry.RegisterAction("InstructionsMenu", "GoBack", &InstructionsMenu::GoBack);
  registry.RegisterAction("InstructionsMenu", "Play", &InstructionsMenu::Play);
  // MainMenu::Apply calls these same two methods, the volume first and then the switch.
  registry.RegisterAction("AudioController", "SetEnabled", &AudioController::SetEnabled);
  registry.RegisterAction("AudioController", "SetVolume", &AudioController::SetVolume);
  registry.RegisterAction("HandNotice", "Accept", &HandNotice::Accept);
  registry.RegisterAction("HandNotice", "Dismiss", &HandNotice::Dismiss);
  registry.RegisterAction("HandNotice", "SetNoticesEnabled", &HandNotice::SetNoticesEnabled);
  registry.RegisterAction("QuorvelMenu", "CalibrateRelaxed", &QuorvelMenu::CalibrateRelaxed);
  registry.RegisterAction("QuorvelMenu", "CalibrateClenched", &QuorvelMenu::CalibrateClenched);
  // Like the volume actions, these two read their slider when called, and each hands over both
  // levels, not just its own.
  registry.RegisterAction("QuorvelMenu", "SetRelaxedValue", &QuorvelMenu::SetRelaxedValue);
  registry.RegisterAction("QuorvelMenu", "SetClenchedValue", &QuorvelMenu::SetClenchedValue);
  registry.RegisterAction("QuorvelMenu", "GoBack", &QuorvelMenu::GoBack);
  // Does nothing but show a message when the device is not connected or sends no data.
  registry.RegisterAction("QuorvelMenu", "StartGuidedCalibration", &QuorvelMenu::StartGuidedCalibration);
  registry.RegisterAction("TutorialText", "SetText", &TutorialText::SetText);
  registry.RegisterAction("TutorialText", "StartFadeOut", &TutorialText::StartFadeOut);
  registry.RegisterAction("HistoryMenu", "Refresh", &HistoryMenu::Refresh);
  registry.RegisterAction("HistoryMenu", "GoBack", &HistoryMenu::GoBack);
  registry.RegisterAction("TutorialGuide", "StartRun", &TutorialGuide::StartRun);
}

}  // namespace game
