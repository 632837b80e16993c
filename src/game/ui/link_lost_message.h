#pragma once
// The line on the main page that tells the player the device's link was lost; it stays
// while the connection is being won back and goes once samples arrive again.
#include <string>

#include "engine/engine.h"
#include "engine/render/text.h"

namespace game {

class QuorvelAdapter;

class LinkLostMessage : public engine::Component {
 public:
  std::string message = "Lost the connection to the Quorvel device";

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  bool Shown() const { return shown_; }

 private:
  engine::Ref<QuorvelAdapter> connection_;
  engine::Ref<engine::Text> text_;
  bool shown_ = false;
};

}  // namespace game
