#pragma once
// A component's settings recorded once and played into new components of the same type, so
// that copying a template fills each copy without reading its JSON again.
//
// The recording walks a prototype (a component already filled from the template) through its
// VisitSettings; playing walks the new component the same way and hands each field the
// recorded value. References keep their target's name and resolve per copy, in the copy's
// scope; assets keep their path and come from the asset cache, as loaded once already.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/settings/json_settings.h"
#include "engine/settings/reflection.h"

namespace engine {

class Component;

class SettingsTape {
 public:
  // Records every declared field of `prototype`. `refs` are the references its reading left
  // waiting: those of its own fields are kept by target name.
  void Record(Component& prototype, const std::vector<PendingRef>& refs);
  // Fills `c` (a new component of the prototype's type) with the recorded values; its
  // references join `refs`, to be looked up first in `scope`.
  void Play(Component& c, std::vector<PendingRef>& refs, GameObject* scope, AssetCache& assets) const;

  struct Entry {
    enum class Kind { Bool, Int, Float, Text, Vec2, Vec3, Color, Enum, Ref, Asset, Array, Shared };
    Kind kind = Kind::Bool;
    int i = 0;           // Bool, Int, Enum; Shared: present; Asset: loaded
    float f[4] = {};     // Float, Vec2, Vec3, Color
    std::size_t n = 0;   // Array: its size
    std::string text;    // Text; Ref: the target ("" for none); Asset: the path
    std::string where;   // Ref: "file: /pointer" for errors
  };

 private:
  std::vector<Entry> entries_;
};

}  // namespace engine
