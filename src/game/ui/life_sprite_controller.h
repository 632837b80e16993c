#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/ui/image.h"
#include "game/creatures/look_catalogue.h"

namespace game {

// One life icon: a small picture of a creature composed from interface images the way
// the player's layers are composed (the same catalogue records and lookup), with a face
// that a grey look hides. The icon's layers hang from its own rectangle's centre; each
// layer's place in the scene is its bone (where an ear or wing grows from), and the
// catalogue's sizes and offsets are scaled by `catalogueScale` into canvas units.
//
// A look whose colour has no body leaves the icon as it was; `LivesBar` reports such a
// catalogue once, when the scene starts.
class LifeSpriteController : public engine::Component {
 public:
  using Body = LookBody;
  using Ear = LookEar;
  using Wing = LookWing;

  std::vector<Body> bodies;
  std::vector<Ear> leftEars;
  std::vector<Ear> rightEars;
  std::vector<Wing> leftWings;
  std::vector<Wing> rightWings;
  engine::Ref<engine::Image> bodySprite;
  engine::Ref<engine::Image> leftEarSprite;
  engine::Ref<engine::Image> rightEarSprite;
  engine::Ref<engine::Image> leftWingSprite;
  engine::Ref<engine::Image> rightWingSprite;
  std::vector<engine::Ref<engine::Image>> face;

  float catalogueScale = 1.0f;  // canvas units per unit of the catalogue's sizes and offsets
  float backShade = 0.78f;      // the left (far) ear is the tint times this, as on the player
  // A pop: the icon swells to `popScale` and back over `popTime` real seconds (0: none).
  float popScale = 1.45f;
  float popTime = 0.35f;
  // A pulse, while asked for: the icon swells to `pulseScale` and back every `pulsePeriod` real seconds.
  float pulseScale = 1.18f;
  float pulsePeriod = 0.8f;

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  // Composes the icon for the look; false (and the icon unchanged) when its colour has no body.
  bool SetCombination(const CombinationType& look);
  // Starts a pop (a life just lost, as a rule).
  void Pop();
  // Starts or ends the pulse (the last chance); a pop plays out first.
  void SetPulsing(bool on);

  const CombinationType& shownLook() const { return shown_; }
  bool faceShown() const { return faceShown_; }
  bool popping() const { return popElapsed_ >= 0; }
  bool pulsing() const { return pulseElapsed_ >= 0; }

 private:
  // A layer's rectangle as composed, before the pop's scale.
  struct Layer {
    engine::Ref<engine::RectTransform> rect;
    engine::Vec2 bone;  // where the scene put it
    engine::Vec2 offset;
    engine::Vec2 size;
  };
  void TakeRest();
  void Place(Layer& layer, const engine::Vec2* entryOffset, const engine::Vec2* entrySize);
  void Scale(float factor);

  std::vector<Layer> layers_;  // body, left ear, right ear, left wing, right wing, then the face
  bool restTaken_ = false;
  CombinationType shown_;
  bool faceShown_ = true;
  float popElapsed_ = -1;    // < 0: no pop running
  float pulseElapsed_ = -1;  // < 0: no pulse
};

}  // namespace game
