#pragma once
#include <memory>
#include <string>

#include "engine/core/error.h"
#include "engine/platform/platform.h"

namespace engine {

struct SdlPlatformOptions {
  // No window and no audio device: SDL's dummy video driver and its software renderer.
  bool headless = false;
  // The frame's size in pixels at start. A window that is resized takes its new size as the frame's.
  int width = 1280;
  int height = 720;
  std::string title = "Chimera Chomp";
  // > 0: frames have this fixed length, so Sleep returns at once (tests, headless runs).
  double fixedFrameLength = 0;
};

// A window was asked for where there is no display: SDL would fall back to drawing offscreen,
// and nobody would see the game.
class NoDisplayError : public InvalidOperationError {
 public:
  using InvalidOperationError::InvalidOperationError;
};

// The platform on SDL2: window, renderer, events, audio device, per-user folder.
// Touches are reported in 0..1 over the frame (not the window), +y up like the screen quads.
// Throws InvalidOperationError when SDL cannot make the window or renderer, and NoDisplayError
// for a window when SDL found no display by itself (a video driver named in SDL_VIDEODRIVER is used as asked).
std::unique_ptr<Platform> CreateSdlPlatform(const SdlPlatformOptions& options);

// The per-user folder (with a trailing slash, made if missing), without a platform:
// for the commands that only read or write stored files. Empty when there is none.
std::string SdlUserDataFolder();

// The folder the running executable is in (with a trailing separator), where a build keeps
// its assets, so a copied folder runs wherever it is put. Empty when SDL cannot tell.
std::string SdlExecutableFolder();

}  // namespace engine
