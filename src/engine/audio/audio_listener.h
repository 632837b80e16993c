#pragma once
#include "engine/scene/component.h"
#include "engine/settings/reflection.h"

namespace engine {

// The ears of the scene: its volume scales every source; switched off, nothing is
// heard. The first shown one counts; a scene without one is heard at full volume.
class AudioListener : public Component {
 public:
  AudioListener() { KeepIn(Hearing); }
  float volume = 1;  // 0..1
  void VisitSettings(SettingsVisitor& v) override { v("volume", volume); }
};

}  // namespace engine
