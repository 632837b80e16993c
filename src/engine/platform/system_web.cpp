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

int PageInBackground() {
  return EM_ASM_INT({ return Module.chompPage ? (Module.chompPage.background() ? 1 : 0) : -1; });
}

bool PageCanvasSize(int& width, int& height) {
  const int w = EM_ASM_INT({ return Module.chompPage ? Module.chompPage.canvasWidth : 0; });
  const int h = EM_ASM_INT({ return Module.chompPage ? Module.chompPage.canvasHeight : 0; });
  // The page's numbers are taken within what a canvas can be.
  if (w < 16 || h < 16 || w > 16384 || h > 16384) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace engine::system
