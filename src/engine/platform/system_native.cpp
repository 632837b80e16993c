#include "engine/platform/system.h"

namespace engine::system {

bool CanBlock() { return true; }

void PersistUserData() {}

bool HiddenIsBackground() { return false; }

}  // namespace engine::system
