/*
 * Linear searches through a look's picture records, and a check built on the body search that
 * collects the colours it cannot find.
 */
#include "game/creatures/look_catalogue.h"

namespace game {

// The result points into the vector, so it is good only until that vector is changed or destroyed.
const LookBody* FindBody(const std::vector<LookBody>& bodies, ColorType color) {
  for (const LookBody& b : bodies)
    if (b.color == color) return &b;
  return nullptr;
}

const LookEar* FindEar(const std::vector<LookEar>& ears, ColorType color, EarType ear) {
  for (const LookEar& e : ears)
    if (e.color == color && e.ear == ear) return &e;
  return nullptr;
}

const LookWing* FindWing(const std::vector<LookWing>& wings, WingType wing) {
  for (const LookWing& w : wings)
    if (w.wing == wing) return &w;
  return nullptr;
}

std::string MissingBodies(const std::vector<LookBody>& bodies, std::vector<ColorType>& missing) {
  std::string names;
  // The index doubles as the enum value, since the names run from 0 in enum order; None is 0, so
  // it needs a body too.
  for (std::size_t i = 0; i < EnumNames(ColorType{}).size(); ++i) {
    const auto color = static_cast<ColorType>(i);
    if (FindBody(bodies, color)) continue;
    names += (names.empty() ? "" : ", ") + NameOf(color);
    missing.push_back(color);
  }
  return names;
}

}  // namespace game
