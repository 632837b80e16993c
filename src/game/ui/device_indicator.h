#pragma once
// A small picture of the squeeze device on screen: it shakes as fast and as far as its
// motor runs, takes a colour by the connection's state, and a text beside it says the
// state in the player's words, with what to play with meanwhile (and which key squeezes
// the virtual device). What went wrong in detail goes to the log.
#include <string>

#include "engine/engine.h"
#include "game/device/link/bluetooth_adapter.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "game/ui/input_kind.h"

namespace game {

class QuorvelAdapter;
class VirtualSqueezeKey;

class DeviceIndicator : public engine::Component {
 public:
  // World units of the shake at full motor speed (100), and its frequency in Hz.
  float shakeAmplitude = 0.12f;
  float shakeFrequency = 23.0f;
  // World units from the view's right edge, whatever the frame's shape, so the picture
  // keeps clear of its words (which sit at the frame's corner); 0 or less: where the scene put it.
  float viewRightMargin = 1.25f;
  engine::Color disconnectedColor{0.45f, 0.45f, 0.5f, 1};
  engine::Color connectingColor{0.95f, 0.75f, 0.2f, 1};
  engine::Color connectedColor{0.3f, 0.85f, 0.45f, 1};
  engine::Color failedColor{0.9f, 0.3f, 0.3f, 1};

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  // The speed the motor runs at: the virtual device's own when it is the back end,
  // otherwise the last speed the game sent.
  int MotorSpeed() const;
  // No device source runs (--device none, or none found).
  bool NoBackend() const;
  // The words shown for the connection's state. Everything they are made from is read by
  // ReadStatusInputs too: the words are made again only when one of those changes.
  std::string StatusText() const;

  // What the status text is made from; the text is made again only when one of them changes.
  struct StatusInputs {
    bool connection = false, noBackend = false, linkUp = false, squeezeKey = false, linkLost = false;
    int reconnectSeconds = 0;  // whole seconds shown, 0 when none
    QuorvelState quorvel = QuorvelState::NotInitialized;
    BluetoothState link = BluetoothState::NotInitialized;
    InputKindType hands = InputKindType::Keys;  // what the player plays with without the device
    std::string noneReason, failure, key;
    bool operator==(const StatusInputs&) const = default;
  };
  // The player's words for a state: no reason, name or number of the platform's.
  static std::string Words(const StatusInputs& in);
  // The detail behind the words, for the log ("" when there is none).
  static std::string Detail(const StatusInputs& in);

 private:
  void ReadStatusInputs(StatusInputs& into) const;

  engine::Ref<QuorvelAdapter> connection_;
  StatusInputs shown_, reading_;
  bool statusShown_ = false;
  engine::Ref<VirtualSqueezeKey> squeezeKey_;
  engine::Ref<engine::SpriteRenderer> body_;
  engine::Ref<engine::Text> status_;
  engine::Ref<InputKind> inputKind_;
  std::string logged_;  // the last detail written to the log
  engine::Vec3 rest_{};
  engine::Ref<engine::Camera> camera_;
  int sentSpeed_ = 0;
  engine::CallbackList<int>::Subscription motorSubscription_;
};

}  // namespace game
