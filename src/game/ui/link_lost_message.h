#pragma once
// The line on the main page that tells the player the device's link was lost; it stays
// while the connection is being won back. Once samples arrive again a short notice that
// the device is back takes its place for `backSeconds` (real time), then the line clears.
#include <string>

#include "engine/engine.h"
#include "engine/render/text.h"

namespace game {

class QuorvelAdapter;

class LinkLostMessage : public engine::Component {
 public:
  std::string message = "Lost the connection to the Quorvel device";
  std::string backMessage = "Squeeze device back";
  float backSeconds = 3.0f;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  bool Shown() const { return shown_ == Line::Lost; }
  bool BackShown() const { return shown_ == Line::Back; }

 private:
  enum class Line { None, Lost, Back };
  void ShowLine(Line line);

  engine::Ref<QuorvelAdapter> connection_;
  engine::Ref<engine::Text> text_;
  Line shown_ = Line::None;
  double backSince_ = 0;
};

}  // namespace game
