/*
 * Runs the tutorial as a step machine. Start looks up what the guide works with and hides the
 * start button; from then on Update waits for the current step's condition and calls Enter, which
 * sets the step, clears its clocks, shows the message and sends a creature where the step needs
 * one. Progress is judged by comparing GameState's counters with values saved on entry, so earlier
 * jumps, meals and hits do not count. The free functions read a creature's look from template
 * data, which lets Send choose before spawning.
 */
#include "game/ui/tutorial_guide.h"

#include "engine/input/input.h"
#include "game/creatures/i_air_jumps.h"
#include "game/creatures/i_player_look.h"
#include "game/creatures/npc.h"
#include "game/creatures/npc_spawner.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/squeeze/quorvel_controller.h"
#include "game/ui/tutorial_text.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace game {

namespace {

constexpr float kStartDelay = 0.6f;  // real seconds of play before the first message
constexpr float kHurtShown = 2.5f;   // the "a life lost" message stays at least this long

// The search goes on behind the inserted text, so a trait that itself held the key could not make
// the loop run forever.
void ReplaceTrait(std::string& message, const std::string& trait) {
  const std::string key = "{trait}";
  for (std::size_t at = message.find(key); at != std::string::npos; at = message.find(key, at + trait.size()))
    message.replace(at, key.size(), trait);
}

// Fills out only when the value is one of the enum's names, and returns false for a non-string or
// unknown name. The name's index is cast to the enum, so EnumNames must list the names in value
// order from 0.
template <typename E>
bool ReadTrait(const nlohmann::json& look, const char* key, E& out) {
  if (!look.contains(key)) return true;  // absent: the look's default, None
  const auto& value = look[key];
  if (!value.is_string()) return false;
  const auto names = EnumNames(E{});
  for (std::size_t i = 0; i < names.size(); ++i)
    if (value.get_ref<const std::string&>() == names[i]) {
      out = static_cast<E>(i);
      return true;
    }
  return false;
}

// The look a creature template gives its creature (its root's Npc), read without making one.
std::optional<CombinationType> LookOf(const engine::Template& creature) {
  const nlohmann::json& data = creature.data();
  if (!data.is_object() || !data.contains("components") || !data["components"].is_array()) return std::nullopt;
  for (const auto& component : data["components"]) {
    if (!component.is_object() || component.value("type", "") != "Npc") continue;
    CombinationType look;
    // An Npc without this field has the default look, which is a valid answer; nullopt is kept for
    // data that cannot be read.
    if (!component.contains("combinationType")) return look;
    const auto& fields = component["combinationType"];
    // One unreadable trait makes the whole look unknown, so Send passes over the template instead
    // of judging it by a half-read look.
    if (!fields.is_object() || !ReadTrait(fields, "earType", look.earType) ||
        !ReadTrait(fields, "wingType", look.wingType) || !ReadTrait(fields, "colorType", look.colorType))
      return std::nullopt;
    return look;
  }
  return std::nullopt;
}

}  // namespace

// Show indexes this list by the step's value, so the names must stay in the order of the Step
// enum.
std::span<const char* const> EnumNames(TutorialGuide::Step) {
  static constexpr const char* names[] = {"Waiting", "Jump", "AirJump", "Eat", "Eaten", "Avoid", "Done", "Over"};
  return names;
}

void TutorialGuide::VisitSettings(engine::SettingsVisitor& v) {
  v("tutorialText", tutorialText);
  v("startRunButton", startRunButton);
  v("creaturesToEat", creaturesToEat);
  v("creaturesToAvoid", creaturesToAvoid);
  v("eatenTime", eatenTime);
  v("holdTime", holdTime);
  v("passedBy", passedBy);
  v("jumpWithDevice", jumpWithDevice);
  v("jumpWithKeys", jumpWithKeys);
  v("jumpWithTouch", jumpWithTouch);
  v("doubleJumpMessage", doubleJumpMessage);
  v("hoverMessage", hoverMessage);
  v("doubleJumpAndHoverMessage", doubleJumpAndHoverMessage);
  v("eatMessage", eatMessage);
  v("missedMessage", missedMessage);
  v("eatenMessage", eatenMessage);
  v("avoidMessage", avoidMessage);
  v("hurtMessage", hurtMessage);
  v("doneWithDevice", doneWithDevice);
  v("doneWithKeys", doneWithKeys);
  v("doneWithTouch", doneWithTouch);
}

void TutorialGuide::Start() {
  gameState_ = Require<GameState>(Where::Scene);
  if (!tutorialText) throw engine::InvalidOperationError("TutorialGuide needs its tutorialText");
  // These four are optional. Without a look or a spawner, Send finds nothing and both creature
  // steps are skipped; without air jumps the AirJump step is left out; without a detector no
  // squeeze counts.
  look_ = Find<IPlayerLook>(Where::Scene);
  airJumps_ = Find<IAirJumps>(Where::Scene);
  spawner_ = Find<NpcSpawner>(Where::Scene);
  detector_ = Find<QuorvelController>(Where::Scene);
  // The position comes from the object that carries the look, and the interface must be cast to a
  // component to reach it. If that fails player_ stays empty, and Past then turns true only when
  // the creature is gone.
  if (auto* holder = dynamic_cast<engine::Component*>(look_.Get())) player_ = holder->gameObject().ToRef();
  step_ = Step::Waiting;
  stepTime_ = 0;
  if (engine::GameObject* b = startRunButton.Get()) b->SetActive(false);
}

bool TutorialGuide::DeviceConnected() const {
  const QuorvelController* detector = detector_.Get();
  if (!detector) return false;
  const QuorvelAdapter* connection = detector->connection();
  return connection && connection->IsQuorvelInitialized();
}

// The device is asked here too: a scene without an InputKind still names a connected device.
InputKindType TutorialGuide::Kind() const {
  return DeviceConnected() ? InputKindType::Device : InputKind::Of(*this);
}

const std::string& TutorialGuide::JumpMessage(InputKindType kind) const {
  return kind == InputKindType::Device ? jumpWithDevice : kind == InputKindType::Touch ? jumpWithTouch : jumpWithKeys;
}

const std::string& TutorialGuide::DoneMessage(InputKindType kind) const {
  return kind == InputKindType::Device ? doneWithDevice : kind == InputKindType::Touch ? doneWithTouch : doneWithKeys;
}

void TutorialGuide::Show(const std::string& message) {
  // Remembers which input the message was worded for; UpdateJump and UpdateDone compare it with
  // the current one to see when to reword.
  wording_ = Kind();
  tutorialText->SetText(message, 0, true);
  if (engine().Tracing())
    engine().Trace("tutorial", {{"step", EnumNames(step_)[static_cast<std::size_t>(step_)]}, {"message", message}});
}

std::string TutorialGuide::Shared() const {
  if (!look_ || !creature_) return "look";
  const CombinationType& a = look_->CurrentLook();
  const CombinationType& b = creature_->combinationType;
  std::vector<const char*> words;
  if (a.earType != EarType::None && a.earType == b.earType) words.push_back("ears");
  if (a.wingType != WingType::None && a.wingType == b.wingType) words.push_back("wings");
  if (a.colorType == b.colorType) words.push_back("colour");
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The last word is joined with "and", the ones before it with commas: three matches give
    // "ears, wings and colour", two give "ears and colour".
    if (i > 0) out += i + 1 == words.size() ? " and " : ", ";
    out += words[i];
  }
  return out;
}

void TutorialGuide::ShowEatMessage(const std::string& message) {
  std::string text = message;
  ReplaceTrait(text, Shared());
  Show(text);
}

// Forgets the previous creature first, so after a false return creature_ is empty and Past reports
// true. Empty choices and those with an unreadable look are skipped, and list order decides
// between several that fit.
bool TutorialGuide::Send(const std::vector<engine::Asset<engine::Template>>& choices, bool edible) {
  creature_ = {};
  if (!spawner_ || !look_) return false;
  for (const auto& choice : choices) {
    if (!choice) continue;
    const std::optional<CombinationType> look = LookOf(*choice);
    if (!look || IsEdible(look_->CurrentLook(), *look) != edible) continue;
    if (Npc* npc = spawner_->Spawn(*choice).GetComponent<Npc>()) {
      creature_ = engine::MakeRef(npc);
      return true;
    }
  }
  return false;
}

bool TutorialGuide::Past() const {
  const Npc* npc = creature_.Get();
  // Creatures count as past on the player's low-x side: with the player at x = 0 and passedBy 1.5,
  // that is below -1.5. A creature that no longer exists counts too, so a step cannot wait for it
  // forever.
  return !npc || (player_ && npc->gameObject().Position().x < player_->Position().x - passedBy);
}

void TutorialGuide::StartRun() {
  // A press is ignored before the last message, and while the game is paused or over, matching
  // Update, which does not run the steps then either.
  if (step_ == Step::Done && !gameState_->paused() && !gameState_->gameOver()) EndTutorial();
}

void TutorialGuide::EndTutorial() {
  Enter(Step::Over);
  gameState_->CompleteTutorial(false);
}

// The one place the step changes, with what each step shows and sends on entry.
void TutorialGuide::Enter(Step next) {
  // Set before the switch because Eat and Avoid may call Enter again from inside it, and that
  // inner call must have the last word. Nothing may follow the inner call that touches the step.
  // The chain is finite: Eat can fall through to Avoid, and Avoid to Done.
  step_ = next;
  stepTime_ = 0;
  held_ = 0;
  if (engine::GameObject* b = startRunButton.Get(); b && b->ActiveSelf() != (next == Step::Done))
    b->SetActive(next == Step::Done);
  switch (next) {
    case Step::Waiting:
      break;
    case Step::Over:
      // The run hides the text; should anything show it again (a menu that was open at
      // the time restores what it hid), the last message goes on its own.
      creature_ = {};
      tutorialText->StartFadeOut();
      break;
    case Step::Jump:
      gameState_->SetJumpEnabled(true);
      jumpsAtStart_ = gameState_->timesJumped();
      Show(JumpMessage(Kind()));
      break;
    case Step::AirJump: {
      // Double jumps and hovers are added together, so whichever the player does first completes
      // the step. airJumps_ is used unchecked below because UpdateJump enters this step only when
      // it is set.
      airJumpsAtStart_ = gameState_->timesDoubleJumped() + gameState_->timesFlew();
      const bool twice = airJumps_->CanDoubleJump(), hover = airJumps_->CanHover();
      Show(twice && hover ? doubleJumpAndHoverMessage : twice ? doubleJumpMessage : hoverMessage);
      break;
    }
    case Step::Eat:
      // Saved before the creature is sent, so that eating it is bound to show as an increase.
      eatenAtStart_ = gameState_->timesEaten();
      if (Send(creaturesToEat, true)) {
        ShowEatMessage(eatMessage);
      } else {
        Report("no creature of creaturesToEat can be eaten with this look");
        Enter(Step::Avoid);
      }
      break;
    case Step::Eaten:
      creature_ = {};
      Show(eatenMessage);
      break;
    case Step::Avoid:
      hurtAt_ = -1;
      livesAtStart_ = gameState_->numLives();
      if (Send(creaturesToAvoid, false)) {
        Show(avoidMessage);
      } else {
        Report("every creature of creaturesToAvoid can be eaten with this look");
        Enter(Step::Done);
      }
      break;
    case Step::Done:
      creature_ = {};
      Show(DoneMessage(Kind()));
      break;
  }
}

void TutorialGuide::Report(const std::string& why) {
  // Only the first skip is reported; later ones in the same guide stay quiet.
  if (reported_) return;
  reported_ = true;
  engine().ReportError(*this, "Update", "The tutorial skips a creature: " + why);
}

void TutorialGuide::Update() {
  if (step_ == Step::Over) return;
  // Tested before the pause, so that a tutorial ended elsewhere is noticed even while the game is
  // paused.
  if (gameState_->tutorialComplete()) {
    // Tab (or a scene control) ended it: the run clears the creatures and the text.
    Enter(Step::Over);
    return;
  }
  if (gameState_->paused() || gameState_->gameOver()) {
    // A pause breaks the hold: the squeeze has to be counted from zero afterwards. stepTime_
    // merely stands still and goes on from where it was.
    held_ = 0;
    return;
  }
  const float dt = time().unscaledDeltaTime;
  stepTime_ += dt;
  switch (step_) {
    case Step::Waiting:
      if (stepTime_ >= kStartDelay) Enter(Step::Jump);
      break;
    case Step::Jump: UpdateJump(); break;
    case Step::AirJump:
      if (gameState_->timesDoubleJumped() + gameState_->timesFlew() > airJumpsAtStart_) Enter(Step::Eat);
      break;
    case Step::Eat: UpdateEat(); break;
    case Step::Eaten:
      // On once the eat is over (jumping back) and the message has been read.
      if (stepTime_ >= eatenTime && gameState_->jumpEnabled) Enter(Step::Avoid);
      break;
    case Step::Avoid: UpdateAvoid(); break;
    case Step::Done: UpdateDone(dt); break;
    case Step::Over: break;
  }
}

void TutorialGuide::UpdateJump() {
  if (gameState_->timesJumped() > jumpsAtStart_) {
    Enter(airJumps_ && (airJumps_->CanDoubleJump() || airJumps_->CanHover()) ? Step::AirJump : Step::Eat);
    return;
  }
  // Reworded only when the input has changed, since each Show restarts the text's fade-in from
  // alpha 0; doing it every frame would keep the message invisible.
  if (const InputKindType kind = Kind(); kind != wording_) Show(JumpMessage(kind));
}

void TutorialGuide::UpdateEat() {
  // Eating is tested before Past, because Past is also true for a creature that is gone and would
  // turn a meal into a miss.
  if (gameState_->timesEaten() > eatenAtStart_) {
    Enter(Step::Eaten);
  } else if (Past()) {
    // Jumped over: another one, and the message says so.
    if (Send(creaturesToEat, true)) ShowEatMessage(missedMessage);
    else Enter(Step::Avoid);
  }
}

void TutorialGuide::UpdateAvoid() {
  if (gameState_->numLives() < livesAtStart_) {
    // The baseline follows the loss, so one hit shows its message once, while a further hit shows
    // it again and restarts its reading time.
    livesAtStart_ = gameState_->numLives();
    hurtAt_ = stepTime_;
    Show(hurtMessage);
  }
  // A hit's message is left on screen long enough to be read.
  if (Past() && (hurtAt_ < 0 || stepTime_ - hurtAt_ >= kHurtShown)) Enter(Step::Done);
}

void TutorialGuide::UpdateDone(float dt) {
  if (input().KeyDown(engine::Key::Tab)) {
    EndTutorial();
    return;
  }
  const bool device = DeviceConnected();
  // Only an unbroken squeeze adds up; one frame without it, or without the device, returns to 0.
  // At holdTime 1.0, frames of 0.25 s need four in a row. Testing device first also guarantees
  // that detector_ is set.
  held_ = device && detector_->squeezing() ? held_ + dt : 0;
  if (device && held_ >= holdTime) {
    EndTutorial();
    return;
  }
  if (const InputKindType kind = Kind(); kind != wording_) Show(DoneMessage(kind));
}

}  // namespace game
