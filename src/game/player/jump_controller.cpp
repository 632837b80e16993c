/*
 * Turns DoJump calls into a jump, a double jump or a hover, and moves the creature vertically
 * frame by frame until it lands. DoJump picks the phase, sets the speed or the hover timer, and
 * notifies the animator, the sound and the subscribers; Update then works out the height from that
 * state. Settings given to SetNextJumpSettings wait until Update runs in the Idle phase, so a jump
 * under way is left as it is.
 */
#include "game/player/jump_controller.h"

#include "game/creatures/i_player_animator.h"
#include "game/flow/game_state.h"

namespace game {

void JumpController::VisitSettings(engine::SettingsVisitor& v) {
  v("jumpSettings", jumpSettings);
  v("gravity", gravity);
  v("minY", minY);
  v("jumpSound", jumpSound);
  v("doubleJumpSound", doubleJumpSound);
  v("hoverSound", hoverSound);
  v("doubleJumpPoof", doubleJumpPoof);
}

void JumpController::Start() {
  verticalSpeed_ = 0;
  hoverTimeRemaining_ = 0;
  phase_ = JumpPhase::Idle;
  hasNextJumpSettings_ = false;
  gameState_ = Require<GameState>(Where::Scene);
  animator_ = Require<IPlayerAnimator>();
  audioSource_ = Find<engine::AudioSource>();
  if (auto squeezes = Find<ISqueezeInput>(Where::Scene))
    squeezeSubscription_ = squeezes->SubscribeSqueezeStarted(*this, [this] { OnSqueeze(); });
}

void JumpController::OnSqueeze() {
  const GameState* state = gameState_.Get();
  if (state && (state->jumpEnabled || state->paused()) && !state->gameOver()) DoJump();
}

void JumpController::MergeJumpSettings(JumpSettings& target, const JumpSettings& source) {
  // Zero counts as set, so a source can switch hovering off: {5, 2, Double} merged with {-1, 0,
  // Unknown} gives {5, 0, Double}.
  if (source.jumpSpeed >= 0) target.jumpSpeed = source.jumpSpeed;
  if (source.hoverTime >= 0) target.hoverTime = source.hoverTime;
  if (source.jumpType != JumpType::Unknown) target.jumpType = source.jumpType;
}

void JumpController::SetNextJumpSettings(JumpSettingsRef settings) {
  // One slot only: a second call before the merge replaces the first.
  nextJumpSettings_ = std::move(settings);
  hasNextJumpSettings_ = true;
}

void JumpController::PlaySound(const engine::Asset<engine::SoundClip>& clip) {
  if (!clip || !audioSource_) return;
  audioSource_->clip = clip;
  if (audioSource_->enabled) audioSource_->Play();
}

namespace {
const char* PhaseName(JumpPhase phase) {
  switch (phase) {
    case JumpPhase::Idle: return "Idle";
    case JumpPhase::Up: return "Up";
    case JumpPhase::Hover: return "Hover";
    case JumpPhase::Down: return "Down";
  }
  return "?";
}
}  // namespace

void JumpController::SetPhase(JumpPhase next, float y) {
  phase_ = next;
  engine().Trace("jumpPhase", {{"phase", PhaseName(next)}, {"y", y}});
}

void JumpController::DoJump() {
  if (!Started()) return;
  const float y = gameObject().Position().y;
  // The order of the branches ranks the moves: with Double and a hover time, the second DoJump in
  // the air doubles and the third hovers.
  if (phase_ == JumpPhase::Idle) {
    gameState_->IncrementTimesJumped();
    SetPhase(JumpPhase::Up, y);
    verticalSpeed_ = jumpSettings->jumpSpeed;
    animator_->StartJump();
    PlaySound(jumpSound);
    jumpedDelegates_.Invoke(JumpMove::Jump);
  } else if (jumpSettings->jumpType == JumpType::Double && !doubleJumped_) {
    gameState_->IncrementTimesDoubleJumped();
    if (doubleJumpPoof) {
      doubleJumpPoof->Clear();
      doubleJumpPoof->Play();
    }
    SetPhase(JumpPhase::Up, y);
    doubleJumped_ = true;
    verticalSpeed_ = jumpSettings->jumpSpeed;
    animator_->StartDoubleJump();
    PlaySound(doubleJumpSound);
    jumpedDelegates_.Invoke(JumpMove::DoubleJump);
  } else if (jumpSettings->hoverTime > 0 && !hovered_) {
    gameState_->IncrementTimesFlew();
    SetPhase(JumpPhase::Hover, y);
    hovered_ = true;
    verticalSpeed_ = 0;
    hoverTimeRemaining_ = jumpSettings->hoverTime;
    animator_->StartFly();
    PlaySound(hoverSound);
    jumpedDelegates_.Invoke(JumpMove::Hover);
  }
}

void JumpController::Update() {
  const float dt = time().deltaTime;
  // Tested before the phase switch, so the frame that lands does not merge yet; the next one does.
  if (phase_ == JumpPhase::Idle && hasNextJumpSettings_) {
    MergeJumpSettings(*jumpSettings, *nextJumpSettings_);
    hasNextJumpSettings_ = false;
  }
  engine::Vec3 p = gameObject().Position();
  switch (phase_) {
    case JumpPhase::Up:
      p.y += verticalSpeed_ * dt;
      verticalSpeed_ += gravity * dt;
      // The overshoot is dropped so that the fall starts from rest: at speed 0.5 and dt 0.1,
      // gravity -9.81 gives -0.481, which becomes 0.
      if (verticalSpeed_ <= 0) {
        SetPhase(JumpPhase::Down, p.y);
        verticalSpeed_ = 0;
        animator_->StartFall();
      }
      break;
    case JumpPhase::Hover:
      hoverTimeRemaining_ -= dt;
      if (hoverTimeRemaining_ <= 0) {
        SetPhase(JumpPhase::Down, p.y);
        animator_->StartFall();
      }
      break;
    case JumpPhase::Down:
      p.y += verticalSpeed_ * dt;
      verticalSpeed_ += gravity * dt;
      // Landing is the one place in Update that gives back the double jump and the hover; the
      // clamp keeps a long frame from leaving the creature below the ground.
      if (p.y < minY) {
        p.y = minY;
        SetPhase(JumpPhase::Idle, p.y);
        verticalSpeed_ = 0;
        animator_->StartLand();
        doubleJumped_ = false;
        hovered_ = false;
      }
      break;
    case JumpPhase::Idle:
      break;
  }
  gameObject().SetPosition({p.x, p.y, 0});
}

}  // namespace game
