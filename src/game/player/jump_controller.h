#pragma once
#include <cstdint>

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/render/particle_effect.h"
#include "game/creatures/i_air_jumps.h"
#include "game/player/i_squeeze_input.h"
#include "game/player/jump_settings.h"

namespace game {

class GameState;
class IPlayerAnimator;
class ISqueezeInput;

enum class JumpPhase : std::int32_t { Idle = 0, Up = 1, Hover = 2, Down = 3 };
// What a DoJump started, as its jump event tells it.
enum class JumpMove : std::int32_t { Jump = 0, DoubleJump = 1, Hover = 2 };

// Moves the player's creature up and down. DoJump is the game's one control command:
// a jump from the ground, a double jump or a hover, by phase and settings.
//
//   Idle  --DoJump-->                                  Up    (jump)
//   Up/Hover/Down --DoJump, Double, not yet doubled--> Up    (double jump)
//   Up/Down --DoJump, hover time > 0, not yet hovered--> Hover
//   Up    --speed reaches 0 or less-->                 Down
//   Hover --timer runs out-->                          Down
//   Down  --y below minY-->                            Idle  (land)
class JumpController : public engine::Component, public IAirJumps {
 public:
  JumpSettingsRef jumpSettings = std::make_shared<JumpSettings>();
  float gravity = -9.81f;
  float minY = -3.0f;
  engine::Asset<engine::SoundClip> jumpSound;
  engine::Asset<engine::SoundClip> doubleJumpSound;
  engine::Asset<engine::SoundClip> hoverSound;
  engine::Ref<engine::ParticleEffect> doubleJumpPoof;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  // Does nothing while the controller is not running (before its start, or after a
  // start that failed), so callers need no check of their own.
  void DoJump();
  // Each jump, double jump and hover that DoJump starts, at the end of that DoJump (the
  // device's vibration listens here). Tied to the owner's life.
  using JumpedList = engine::CallbackList<JumpMove>;
  [[nodiscard]] JumpedList::Subscription SubscribeJumped(const engine::Component& owner,
                                                         std::function<void(JumpMove)> handler) {
    return jumpedDelegates_.Subscribe(owner.life(), std::move(handler));
  }
  // Merged into jumpSettings at the next frame on the ground.
  void SetNextJumpSettings(JumpSettingsRef settings);
  static void MergeJumpSettings(JumpSettings& target, const JumpSettings& source);

  JumpPhase phase() const { return phase_; }
  bool doubleJumped() const { return doubleJumped_; }
  bool hovered() const { return hovered_; }
  float verticalSpeed() const { return verticalSpeed_; }  // world units per second, up
  float hoverTimeRemaining() const { return hoverTimeRemaining_; }
  bool hasNextJumpSettings() const { return hasNextJumpSettings_; }
  const JumpSettingsRef& nextJumpSettings() const { return nextJumpSettings_; }

  // With the settings of the moment (those waiting for the next landing not yet merged).
  bool CanDoubleJump() const override { return jumpSettings && jumpSettings->jumpType == JumpType::Double; }
  bool CanHover() const override { return jumpSettings && jumpSettings->hoverTime > 0; }

 private:
  void PlaySound(const engine::Asset<engine::SoundClip>& clip);
  // The one place the phase changes; traced with the height it changes at.
  void SetPhase(JumpPhase next, float y);
  // A squeeze of the device: a jump in play and behind an open menu, but not while jumping
  // is switched off in play, and never after game over.
  void OnSqueeze();

  engine::Ref<GameState> gameState_;
  engine::Ref<IPlayerAnimator> animator_;
  engine::Ref<engine::AudioSource> audioSource_;
  JumpedList jumpedDelegates_;
  ISqueezeInput::SqueezeStartedList::Subscription squeezeSubscription_;
  JumpSettingsRef nextJumpSettings_;
  bool hasNextJumpSettings_ = false;
  float verticalSpeed_ = 0;
  float hoverTimeRemaining_ = 0;
  JumpPhase phase_ = JumpPhase::Idle;
  bool doubleJumped_ = false;
  bool hovered_ = false;
};

}  // namespace game
