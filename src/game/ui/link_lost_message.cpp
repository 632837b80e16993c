#include "game/ui/link_lost_message.h"

#include "game/device/quorvel/quorvel_adapter.h"

namespace game {

void LinkLostMessage::VisitSettings(engine::SettingsVisitor& v) {
  v("message", message);
  v("backMessage", backMessage);
  v("backSeconds", backSeconds);
}

void LinkLostMessage::Start() {
  connection_ = Find<QuorvelAdapter>(Where::Scene);
  text_ = Require<engine::Text>();
  if (text_) text_->text.clear();
}

void LinkLostMessage::ShowLine(Line line) {
  const Line was = shown_;
  shown_ = line;
  if (engine::Text* text = text_.Get())
    text->text = line == Line::Lost ? message : line == Line::Back ? backMessage : std::string();
  // The loss's line is a "message" of the trace, the short notice after it a "notice".
  auto trace = [this](Line l, bool shown) {
    if (l == Line::Lost) engine().Trace("message", {{"text", message}, {"shown", shown}});
    if (l == Line::Back) engine().Trace("notice", {{"text", backMessage}, {"shown", shown}});
  };
  trace(was, false);
  trace(line, true);
}

void LinkLostMessage::Update() {
  const QuorvelAdapter* c = connection_.Get();
  const bool lost = c && c->LinkLost();
  if (lost) {
    if (shown_ != Line::Lost) ShowLine(Line::Lost);
    return;
  }
  if (shown_ == Line::Lost) {
    // Won back (samples again), or the loss given up otherwise: only a device that is
    // connected again is "back".
    if (c->IsQuorvelInitialized()) {
      backSince_ = time().realTime;
      ShowLine(Line::Back);
    } else {
      ShowLine(Line::None);
    }
  } else if (shown_ == Line::Back && (time().realTime - backSince_ >= backSeconds || !c->IsQuorvelInitialized())) {
    ShowLine(Line::None);
  }
}

}  // namespace game
