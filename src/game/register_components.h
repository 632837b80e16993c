#pragma once

namespace engine {
class Registry;
}

namespace game {

// Registers every component type of the game by its name, so scene files can make them.
// Each subsystem has its own function, defined in its folder.
void RegisterFlowComponents(engine::Registry& registry);        // flow/register_flow.cpp
void RegisterPlayerComponents(engine::Registry& registry);      // player/register_player.cpp
void RegisterDeviceComponents(engine::Registry& registry);      // device/register_device.cpp
void RegisterSqueezeComponents(engine::Registry& registry);     // squeeze/register_squeeze.cpp
void RegisterCreatureComponents(engine::Registry& registry);    // creatures/register_creatures.cpp
void RegisterWorldComponents(engine::Registry& registry);       // world/register_world.cpp
void RegisterUiComponents(engine::Registry& registry);          // ui/register_ui.cpp
void RegisterAnalyticsComponents(engine::Registry& registry);   // analytics/register_analytics.cpp

// All of the above, and the engine's own components.
void RegisterComponents(engine::Registry& registry);

}  // namespace game
