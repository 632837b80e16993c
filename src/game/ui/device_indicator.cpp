/*
 * Turns the device's state into a shaking, coloured picture and a text. Start looks up the scene's
 * objects and keeps the picture's place; Update then moves the picture around that place by the
 * motor speed, picks its colour and gathers a snapshot of what the text depends on. The words and
 * the log detail are made from that snapshot alone, so comparing it with the one last shown tells
 * whether they must be made again. A new input to either has to become a field of the snapshot
 * too.
 */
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
  v("viewRightMargin", viewRightMargin);
  v("disconnectedColor", disconnectedColor);
  v("connectingColor", connectingColor);
  v("connectedColor", connectedColor);
  v("failedColor", failedColor);
}

void DeviceIndicator::Start() {
  connection_ = Find<QuorvelAdapter>(Where::Scene);
  squeezeKey_ = Find<VirtualSqueezeKey>(Where::Scene);
  inputKind_ = Find<InputKind>(Where::Scene);
  body_ = Find<engine::SpriteRenderer>();
  status_ = Find<engine::Text>(Where::Children);
  // Update sets the position from this place and not from the current one, so the shake cannot add
  // up into a drift.
  rest_ = gameObject().localPosition;
  camera_ = Find<engine::Camera>(Where::Scene);
  if (connection_)
    motorSubscription_ = connection_->SubscribeMotorSpeed(*this, [this](int speed) { sentSpeed_ = speed; });
}

int DeviceIndicator::MotorSpeed() const {
  if (VirtualDeviceControl* device = BleBackends::Of(engine()).virtualDevice()) return device->MotorSpeed();
  return sentSpeed_;
}

bool DeviceIndicator::NoBackend() const { return BleBackends::Of(engine()).NoDevice(); }

std::string DeviceIndicator::StatusText() const {
  StatusInputs in;
  ReadStatusInputs(in);
  return Words(in);
}

namespace {

// A failure's reason, from the platform or the link, said the way a player can act on.
const char* FailureWords(const std::string& reason) {
  // The first match decides, by case-sensitive parts of the reason's text; a reason worded
  // differently falls through to the general words at the end.
  auto has = [&](const char* part) { return reason.find(part) != std::string::npos; };
  if (has("switched off") || has("blocked")) return "Bluetooth is off";
  if (has("No Bluetooth adapter") || has("system bus") || has("not available") || has("was removed"))
    return "No Bluetooth on this device";
  if (has("service stopped")) return "Bluetooth stopped";
  if (has("No data from the device")) return "The squeeze device sends nothing";
  if (has("Cannot find device") || has("not known") || has("did not answer")) return "No squeeze device found";
  return "Could not connect to the squeeze device";
}

}  // namespace

std::string DeviceIndicator::Words(const StatusInputs& in) {
  const char* meanwhile = in.hands == InputKindType::Touch ? ": tap to play" : ": play with Space";
  if (!in.connection) return std::string("No squeeze device") + meanwhile;
  if (in.noBackend) {
    // No device source at all: nothing failed, the game is played with the keyboard or a finger.
    const bool none = in.noneReason.empty() || in.noneReason.find("--device none") != std::string::npos;
    return std::string(none ? "No squeeze device" : "No squeeze device found") + meanwhile;
  }
  std::string line;
  switch (in.quorvel) {
    case QuorvelState::NotInitialized: line = std::string("Squeeze device not connected") + meanwhile; break;
    case QuorvelState::Initializing:
      line = in.link == BluetoothState::ScanningDevices ? "Looking for the squeeze device"
                                                        : "Connecting to the squeeze device";
      break;
    case QuorvelState::WaitingForData:
      line = in.linkUp ? "Connecting to the squeeze device" : "Lost the squeeze device";
      break;
    case QuorvelState::Initialized: line = in.linkUp ? "Squeeze device connected" : "Lost the squeeze device"; break;
    case QuorvelState::Failed:
      // A lost link in this state gets the words for a new try, without a number at 0 seconds, and
      // skips the retry advice below.
      if (in.linkLost) {
        line = in.reconnectSeconds > 0
                   ? "Lost the squeeze device: trying again in " + std::to_string(in.reconnectSeconds) + " s"
                   : std::string("Lost the squeeze device: trying again");
        break;
      }
      // The start button waits for the device here: the way on is the main page's retry.
      line = FailureWords(in.failure);
      // Compares with the exact words FailureWords returns, so both strings must change together
      // or the advice to switch it on is lost.
      line += line == "Bluetooth is off" ? ": switch it on, then Retry connect" : ": Retry connect";
      break;
  }
  if (in.squeezeKey && in.hands == InputKindType::Keys) line += "\nHold " + in.key + " to squeeze";
  return line;
}

std::string DeviceIndicator::Detail(const StatusInputs& in) {
  if (in.noBackend) return in.noneReason;
  if (in.quorvel == QuorvelState::Failed) return in.failure;
  return {};
}

void DeviceIndicator::Update() {
  // Speed 25 gives strength 0.25: with the default amplitude of 0.12 the picture moves up to 0.03
  // units to each side. At speed 0 the offsets and the rotation are 0.
  const float strength = static_cast<float>(MotorSpeed()) / 100.0f;
  // Two frequencies a little apart, so the shake does not trace a plain line.
  const double t = time().realTime;
  const double w = 2 * std::numbers::pi * shakeFrequency;
  const float a = shakeAmplitude * strength;
  const int width = engine().platform().FrameWidth(), height = engine().platform().FrameHeight();
  // Worked out anew each frame, since the frame's shape can change: a right edge at x = 8 with the
  // margin 1.25 gives 6.75. A height of 0 would divide by zero; the last place is kept then.
  if (const engine::Camera* camera = camera_.Get(); camera && viewRightMargin > 0 && width > 0 && height > 0)
    rest_.x = camera->ViewportToWorld({1, 0.5f}, static_cast<float>(width) / static_cast<float>(height)).x -
              viewRightMargin;
  gameObject().localPosition = {rest_.x + a * static_cast<float>(std::sin(w * t)),
                                rest_.y + a * 0.6f * static_cast<float>(std::cos(w * 1.37 * t)), rest_.z};
  gameObject().localRotation = 12.0f * strength * static_cast<float>(std::sin(w * 0.71 * t));

  const QuorvelAdapter* c = connection_.Get();
  // The order matters: a missing back end overrides whatever state the connection reports, and a
  // failure is tested before the connected colour. The states left over take the connecting
  // colour.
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
    // Compared field by field, which allocates nothing; the words are made on a change only.
    ReadStatusInputs(reading_);
    if (!statusShown_ || !(reading_ == shown_)) {
      // The swap leaves the older strings in reading_, so the next reading can reuse their
      // storage.
      std::swap(shown_, reading_);
      statusShown_ = true;
      std::string text = Words(shown_);
      if (text != status->text) status->text = std::move(text);
      // An empty detail leaves logged_ alone, so the same failure coming back after a recovery is
      // not logged again.
      if (std::string detail = Detail(shown_); !detail.empty() && detail != logged_) {
        engine::Log("Squeeze device: " + detail);
        logged_ = std::move(detail);
      }
    }
  }
}

// Writes every field on each call, since the target still holds an older reading: a field left out
// would be compared and shown with its stale value.
void DeviceIndicator::ReadStatusInputs(StatusInputs& into) const {
  const QuorvelAdapter* c = connection_.Get();
  into.connection = c != nullptr;
  into.noBackend = NoBackend();
  into.noneReason = into.noBackend ? BleBackends::Of(engine()).noneReason() : std::string_view{};
  into.quorvel = c ? c->quorvelState() : QuorvelState::NotInitialized;
  into.link = c ? c->state : BluetoothState::NotInitialized;
  into.linkUp = c && c->IsInitialized();
  const InputKind* kind = inputKind_.Get();
  into.hands = kind ? kind->LastUsed() : InputKindType::Keys;
  into.failure = c ? std::string_view(c->FailureReason()) : std::string_view{};
  into.linkLost = c && c->LinkLost();
  into.reconnectSeconds = 0;
  // Rounded up, so 2.1 seconds shows as 3 and the words change about once a second instead of
  // every frame.
  if (into.linkLost)
    if (const double wait = c->SecondsToReconnect(); wait > 0) into.reconnectSeconds = static_cast<int>(std::ceil(wait));
  const VirtualSqueezeKey* k = squeezeKey_.Get();
  into.squeezeKey = k && k->Device();
  into.key = into.squeezeKey ? std::string_view(k->key) : std::string_view{};
}

}  // namespace game
