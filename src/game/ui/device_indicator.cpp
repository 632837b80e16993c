#include "game/ui/device_indicator.h"

#include <cmath>
#include <numbers>

#include "game/device/link/ble_backends.h"
#include "game/device/virtual/virtual_device_control.h"
#include "game/device/quorvel/quorvel_adapter.h"
#include "game/device/virtual/virtual_squeeze_key.h"

namespace game {

void DeviceIndicator::VisitSettings(engine::SettingsVisitor& v) {
  v("shakeAmplitude", shakeAmplitude);
  v("shakeFrequency", shakeFrequency);
  v("disconnectedColor", disconnectedColor);
  v("connectingColor", connectingColor);
  v("connectedColor", connectedColor);
  v("failedColor", failedColor);
}

void DeviceIndicator::Start() {
  connection_ = Find<QuorvelAdapter>(Where::Scene);
  squeezeKey_ = Find<VirtualSqueezeKey>(Where::Scene);
  body_ = Find<engine::SpriteRenderer>();
  status_ = Find<engine::Text>(Where::Children);
  rest_ = gameObject().localPosition;
  if (connection_)
    motorSubscription_ = connection_->SubscribeMotorSpeed(*this, [this](int speed) { sentSpeed_ = speed; });
}

int DeviceIndicator::MotorSpeed() const {
  if (VirtualDeviceControl* device = BleBackends::Of(engine()).virtualDevice()) return device->MotorSpeed();
  return sentSpeed_;
}

bool DeviceIndicator::NoBackend() const { return BleBackends::Of(engine()).NoDevice(); }

std::string DeviceIndicator::StatusText() const {
  std::string line = "Squeeze device: ";
  const QuorvelAdapter* c = connection_.Get();
  if (!c) return line + "none";
  if (NoBackend()) {
    // No device source at all: nothing failed, the game is played with the keyboard.
    const BleBackends& backends = BleBackends::Of(engine());
    line += "off, play with Space";
    if (!backends.noneReason().empty()) line += "\n" + backends.noneReason();
    return line;
  }
  switch (c->quorvelState()) {
    case QuorvelState::NotInitialized:
      line += "not connected";
      break;
    case QuorvelState::Initializing:
      switch (c->state) {
        case BluetoothState::ScanningDevices: line += "searching for " + c->deviceName; break;
        case BluetoothState::ScanningServicesAndCharacteristics: line += "found, discovering"; break;
        default: line += "connecting"; break;
      }
      break;
    case QuorvelState::WaitingForData:
      line += c->IsInitialized() ? "waiting for data" : "link lost";
      break;
    case QuorvelState::Initialized:
      line += c->IsInitialized() ? "connected" : "link lost";
      break;
    case QuorvelState::Failed:
      if (c->LinkLost()) {
        // Whole seconds up, so the count never shows 0 before the attempt starts.
        const double wait = c->SecondsToReconnect();
        line += "link lost, ";
        line += wait > 0 ? "reconnecting in " + std::to_string(static_cast<int>(std::ceil(wait))) + " s"
                         : std::string("reconnecting");
        break;
      }
      line += "failed";
      if (!c->FailureReason().empty()) {
        // The reason, on a line of its own and kept to what fits beside the picture.
        constexpr std::size_t kMaxReason = 72;
        const std::string& reason = c->FailureReason();
        line += "\n" + (reason.size() <= kMaxReason ? reason : reason.substr(0, kMaxReason - 3) + "...");
      }
      break;
  }
  const int speed = MotorSpeed();
  if (speed > 0) line += "  motor " + std::to_string(speed);
  if (const VirtualSqueezeKey* k = squeezeKey_.Get(); k && k->Device())
    line += "\nHold " + k->key + " to squeeze (virtual device)";
  return line;
}

void DeviceIndicator::Update() {
  const float strength = static_cast<float>(MotorSpeed()) / 100.0f;
  // Two frequencies a little apart, so the shake does not trace a plain line.
  const double t = time().realTime;
  const double w = 2 * std::numbers::pi * shakeFrequency;
  const float a = shakeAmplitude * strength;
  gameObject().localPosition = {rest_.x + a * static_cast<float>(std::sin(w * t)),
                                rest_.y + a * 0.6f * static_cast<float>(std::cos(w * 1.37 * t)), rest_.z};
  gameObject().localRotation = 12.0f * strength * static_cast<float>(std::sin(w * 0.71 * t));

  const QuorvelAdapter* c = connection_.Get();
  if (engine::SpriteRenderer* body = body_.Get()) {
    if (!c || c->quorvelState() == QuorvelState::NotInitialized || NoBackend())
      body->color = disconnectedColor;
    else if (c->quorvelState() == QuorvelState::Failed)
      body->color = failedColor;
    else if (c->IsQuorvelInitialized())
      body->color = connectedColor;
    else
      body->color = connectingColor;
  }
  if (engine::Text* status = status_.Get()) {
    std::string text = StatusText();
    if (text != status->text) status->text = std::move(text);
  }
}

}  // namespace game
