/*
 * Watches the connection's state after each update and plays the clip only on the step from not
 * connected to connected.
 */
#include "game/ui/connect_sound.h"

#include "game/device/quorvel/quorvel_adapter.h"

namespace game {

void ConnectSound::Start() {
  audioSource_ = Require<engine::AudioSource>();
  volume_ = audioSource_->volume;
  connection_ = Find<QuorvelAdapter>(Where::Scene);
  wasConnected_ = connection_ && connection_->IsQuorvelInitialized();
}

void ConnectSound::AfterUpdate() {
  if (engine::AudioSource* settings = soundSettings.Get()) {
    audioSource_->enabled = settings->enabled;
    // Scaled from the volume kept at start: 0.8 at a setting of 0.5 stays 0.4 instead of shrinking
    // every frame.
    audioSource_->volume = volume_ * settings->volume;
  }
  const bool connected = connection_ && connection_->IsQuorvelInitialized();
  if (connected && !wasConnected_ && connectedSound) {
    audioSource_->Stop();
    audioSource_->clip = connectedSound;
    if (audioSource_->enabled) audioSource_->Play();
  }
  wasConnected_ = connected;
}

}  // namespace game
