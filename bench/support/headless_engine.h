#pragma once
// The engine as the benchmarks drive it: no window, no audio, 60 frames a second over the
// shipped assets. Header only: each benchmark executable is one source file.
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/platform/sdl_platform.h"
#include "engine/engine_components.h"
#include "game/register_components.h"

namespace bench_support {

enum class Components { Game, EngineOnly };

// `settingsPath` empty: the engine's own default.
inline std::unique_ptr<engine::Engine> MakeHeadlessEngine(Components components,
                                                          const std::string& settingsPath = "") {
  engine::SdlPlatformOptions options;
  options.headless = true;
  options.fixedFrameLength = 1.0 / 60;
  engine::EngineConfig config;
  config.assetRoot = CHOMP_ASSET_DIR;
  config.fixedFrameLength = 1.0 / 60;
  if (!settingsPath.empty()) config.settingsPath = settingsPath;
  auto registry = std::make_shared<engine::Registry>();
  if (components == Components::Game)
    game::RegisterComponents(*registry);
  else
    engine::RegisterEngineComponents(*registry);
  return std::make_unique<engine::Engine>(config, engine::CreateSdlPlatform(options), registry);
}

}  // namespace bench_support
