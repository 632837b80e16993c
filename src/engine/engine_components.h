#pragma once

namespace engine {
class Registry;
// Registers the engine's own components (camera, sprite renderer, audio source, ...).
void RegisterEngineComponents(Registry& registry);
}  // namespace engine
