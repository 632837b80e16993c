#pragma once
// The guided first run: its messages follow what the player does. Jumping is switched on
// when the first message asks for a jump; then the jump in the air that the look allows,
// one creature to eat, one under a storm cloud to get past, and the last message, after
// which its "Start the run" button, Tab or a squeeze held starts the scored run.
//
//   Waiting --menu down--> Jump --a jump--> AirJump --a double jump or hover--> Eat
//                               (no jump in the air allowed: straight to Eat)
//   Eat --eaten--> Eaten --eatenTime--> Avoid --the creature is past--> Done
//   Eat --the creature got past--> Eat again (a new one)
//   any step --the tutorial ends (Tab, or the end of Done)--> Over
//
// A message is worded from the moment it is shown: it names the input in use (the device
// while one is connected, otherwise keys or touch, as InputKind says), a jump in the air
// only when the settings of the moment allow it, and the creatures are chosen from scene
// data by what the player's look can eat.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene/template.h"
#include "game/flow/game_state.h"
#include "game/ui/input_kind.h"

namespace game {

class IAirJumps;
class IPlayerLook;
class Npc;
class NpcSpawner;
class QuorvelController;
class TutorialText;

class TutorialGuide : public engine::Component {
 public:
  enum class Step : std::int32_t { Waiting, Jump, AirJump, Eat, Eaten, Avoid, Done, Over };

  engine::Ref<TutorialText> tutorialText;
  // Shown with the last message: a press starts the scored run (touch has no Tab).
  engine::Ref<engine::GameObject> startRunButton;
  // The first of each list that fits the player's look at that moment is sent.
  std::vector<engine::Asset<engine::Template>> creaturesToEat;
  std::vector<engine::Asset<engine::Template>> creaturesToAvoid;
  float eatenTime = 3.5f;     // real seconds of play that the "eaten" message stays
  float holdTime = 1.0f;      // real seconds a squeeze is held to start the run
  float passedBy = 1.5f;      // world units past the player that count as got past

  // The messages. "{trait}" in eatMessage and missedMessage becomes what the creature
  // shares with the player ("ears", "wings and colour", ...).
  std::string jumpWithDevice = "Squeeze the device to jump";
  std::string jumpWithKeys = "Press Space to jump";
  std::string jumpWithTouch = "Tap the screen to jump";
  std::string doubleJumpMessage = "Jump again in the air: a double jump";
  std::string hoverMessage = "Jump again in the air to hover for a moment";
  std::string doubleJumpAndHoverMessage = "Jump again in the air: a double jump,\nand once more to hover";
  std::string eatMessage = "This one shares your {trait}:\nstay on the ground and let it reach you to eat it";
  std::string missedMessage = "It got away! This one shares your {trait} too:\nstay on the ground and let it reach you";
  std::string eatenMessage = "Eaten! You took on its look:\nits ears and wings now decide how you jump";
  std::string avoidMessage = "A storm cloud: this one shares nothing with you\nand costs a life if it touches you. Jump over it!";
  std::string hurtMessage = "Ouch, that cost a life!\nThe scored run starts with all of them again";
  std::string doneWithDevice = "Hold a squeeze to start the scored run";
  std::string doneWithKeys = "Press Tab to start the scored run";
  std::string doneWithTouch = "Tap \"Start the run\" when you are ready";

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  Step step() const { return step_; }
  // The "Start the run" button: ends the tutorial at its last message.
  void StartRun();

 private:
  void Enter(Step step);
  void Show(const std::string& message);
  bool DeviceConnected() const;
  InputKindType Kind() const;
  const std::string& JumpMessage(InputKindType kind) const;
  const std::string& DoneMessage(InputKindType kind) const;
  // Sends the first creature of `choices` that the look can eat (`edible`) or cannot;
  // false when none fits.
  bool Send(const std::vector<engine::Asset<engine::Template>>& choices, bool edible);
  std::string Shared() const;
  void ShowEatMessage(const std::string& message);
  void EndTutorial();
  // The creature of the step is gone, or has walked `passedBy` beyond the player.
  bool Past() const;
  void Report(const std::string& why);
  // The steps that wait for more than one thing.
  void UpdateJump();
  void UpdateEat();
  void UpdateAvoid();
  void UpdateDone(float dt);

  engine::Ref<GameState> gameState_;
  engine::Ref<IPlayerLook> look_;
  engine::Ref<IAirJumps> airJumps_;
  engine::Ref<NpcSpawner> spawner_;
  engine::Ref<QuorvelController> detector_;
  engine::Ref<engine::GameObject> player_;
  engine::Ref<Npc> creature_;  // the one the step is about

  Step step_ = Step::Waiting;
  InputKindType wording_ = InputKindType::Keys;  // the input the message on screen names
  float stepTime_ = 0;          // real seconds of unpaused play in the step
  float held_ = 0;              // real seconds the squeeze has been held
  // The counters as the step found them: the step waits for them to move on.
  int jumpsAtStart_ = 0;
  int airJumpsAtStart_ = 0;
  int eatenAtStart_ = 0;
  int livesAtStart_ = 0;
  float hurtAt_ = -1;  // step time of the hit, < 0: none
  bool reported_ = false;
};

std::span<const char* const> EnumNames(TutorialGuide::Step);

}  // namespace game
