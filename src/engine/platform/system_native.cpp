/*
 * Fixed answers where no page exists: waiting is allowed, and window events and sizes stand.
 */
#include "engine/platform/system.h"

namespace engine::system {

bool CanBlock() { return true; }

void PersistUserData() {}

bool HiddenIsBackground() { return false; }

int PageInBackground() { return -1; }

bool PageCanvasSize(int&, int&) { return false; }

}  // namespace engine::system
