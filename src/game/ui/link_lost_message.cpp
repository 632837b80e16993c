#include "game/ui/link_lost_message.h"

#include "game/device/quorvel/quorvel_adapter.h"

namespace game {

void LinkLostMessage::VisitSettings(engine::SettingsVisitor& v) { v("message", message); }

void LinkLostMessage::Start() {
  connection_ = Find<QuorvelAdapter>(Where::Scene);
  text_ = Require<engine::Text>();
  if (text_) text_->text.clear();
}

void LinkLostMessage::Update() {
  const QuorvelAdapter* c = connection_.Get();
  const bool lost = c && c->LinkLost();
  if (lost == shown_) return;
  shown_ = lost;
  if (engine::Text* text = text_.Get()) text->text = lost ? message : std::string();
  engine().Trace("message", {{"text", message}, {"shown", lost}});
}

}  // namespace game
