#pragma once
// The pictures of a look: a body per colour, ears per colour and ear type, wings per
// wing type, and the one rule that picks among them (first match wins). The player's
// layers and the life icons are composed from catalogues of these records.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/sprite.h"
#include "engine/settings/reflection.h"
#include "game/creatures/combination_type.h"

namespace game {

// The body sprite and the tint of one colour. The tint is laid on the body and the ears (and
// the player's feet); an entry without a sprite shows the sprite that the body layer had before.
struct LookBody {
  ColorType color = ColorType::None;
  engine::Asset<engine::Sprite> sprite;
  engine::Color tint;
  void VisitSettings(engine::SettingsVisitor& v) {
    v("color", color);
    v("sprite", sprite);
    v("tint", tint);
  }
};

// The ear sprite of one colour and ear type. `size` in the layer's units (world units on
// the player); `offset` places the sprite's centre from the ear's base.
struct LookEar {
  ColorType color = ColorType::None;
  EarType ear = EarType::None;
  engine::Asset<engine::Sprite> sprite;
  engine::Vec2 size{1, 1};
  engine::Vec2 offset;
  void VisitSettings(engine::SettingsVisitor& v) {
    v("color", color);
    v("ear", ear);
    v("sprite", sprite);
    v("size", size);
    v("offset", offset);
  }
};

// The sprite of one wing type; `offset` is from the shoulder.
struct LookWing {
  WingType wing = WingType::None;
  engine::Asset<engine::Sprite> sprite;
  engine::Vec2 size{1, 1};
  engine::Vec2 offset;
  void VisitSettings(engine::SettingsVisitor& v) {
    v("wing", wing);
    v("sprite", sprite);
    v("size", size);
    v("offset", offset);
  }
};

// The lookups; null when the catalogue has no entry (an ear or wing layer is then hidden).
const LookBody* FindBody(const std::vector<LookBody>& bodies, ColorType color);
const LookEar* FindEar(const std::vector<LookEar>& ears, ColorType color, EarType ear);
const LookWing* FindWing(const std::vector<LookWing>& wings, WingType wing);

// The colours that have no body entry, by name and comma-separated ("Red, Grey"); empty
// when every colour has one. Each is added to `missing` as well.
std::string MissingBodies(const std::vector<LookBody>& bodies, std::vector<ColorType>& missing);

}  // namespace game
