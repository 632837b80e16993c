#pragma once
// Holding a key squeezes the virtual device: its two force readings go up to a clenched
// level while the key is held and back to a relaxed one when it is let go. Does nothing
// unless the back end in use is the virtual device.
#include <string>

#include "engine/engine.h"

namespace game {

class VirtualDeviceControl;

class VirtualSqueezeKey : public engine::Component {
 public:
  // An SDL key name ("J", "Up").
  std::string key = "J";
  // Raw sensor units, 0..65535. The relaxed level must stay above 0: a level of 0 never
  // releases a squeeze.
  int clenchedForce = 42000;
  int relaxedForce = 12000;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  // The virtual device the key drives, or null when another back end runs.
  VirtualDeviceControl* Device() const;
  engine::Key ResolvedKey() const { return key_; }
  bool Held() const { return held_; }

 private:
  engine::Key key_ = engine::Key::Unknown;
  bool held_ = false;
};

}  // namespace game
