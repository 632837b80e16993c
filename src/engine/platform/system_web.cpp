#include "engine/platform/system.h"

#include <emscripten.h>

namespace engine::system {

bool CanBlock() { return false; }

void PersistUserData() {
  // The per-user folder is IndexedDB under MEMFS (system_web.js mounts it): copy what changed.
  // The copy finishes after this returns; a failure can only be reported.
  EM_ASM({
    if (typeof Module.chompPersistUserData === 'function') Module.chompPersistUserData();
  });
}

bool HiddenIsBackground() { return true; }

}  // namespace engine::system
