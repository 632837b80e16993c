#include "engine/platform/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/audio/sdl_audio.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/system.h"
#include "engine/render/sdl_draw.h"

namespace engine {
namespace {

Key KeyOf(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  switch (code) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_TAB: return Key::Tab;
    case SDLK_RETURN: return Key::Return;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    default: return Key::Unknown;
  }
}

class SdlPlatform : public Platform {
 public:
  explicit SdlPlatform(const SdlPlatformOptions& options) : options_(options) {
    if (options.width <= 0 || options.height <= 0)
      throw InvalidOperationError("Window size must be positive: " + std::to_string(options.width) + "x" +
                                  std::to_string(options.height));
    if (options.headless) {
      // Headless means exactly this, whatever the environment asks for: the images then
      // come out the same on every machine.
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
      SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      const std::string message = std::string("Cannot start SDL video: ") + SDL_GetError();
      if (options.headless) throw InvalidOperationError(message);
      throw NoDisplayError(message);
    }
    videoStarted_ = true;
    if (!options.headless) {
      // Without a display SDL quietly picks a driver that shows nothing; take one only when it was named.
      const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
      const char* driver = SDL_GetCurrentVideoDriver();
      const std::string chosen = driver ? driver : "";
      if ((!asked || !*asked) && (chosen == "offscreen" || chosen == "dummy")) {
        Close();
        throw NoDisplayError("No display to show the window on (SDL found none and chose its \"" + chosen +
                             "\" video driver; DISPLAY and WAYLAND_DISPLAY tell it where the display is)");
      }
    }
    // Gamepads are a convenience: without the subsystem the game plays on the keyboard.
    if (!options.headless && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) padsStarted_ = true;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, options.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
    if (!window_) Fail("Cannot open the window");
    if (!options.headless) SDL_SetWindowMinimumSize(window_, 320, 180);
    const Uint32 flags =
        options.headless ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
    renderer_ = SDL_CreateRenderer(window_, -1, flags | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (!renderer_ && !options.headless) {
      Log(std::string("No accelerated renderer (") + SDL_GetError() + "); drawing in software");
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) Fail("Cannot make the renderer");
    if (options.headless) {
      // Chosen now; a later windowed platform in this process picks its own.
      SDL_ResetHint(SDL_HINT_VIDEODRIVER);
      SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    }
    drawer_ = std::make_unique<SdlDrawer>(renderer_, options.width, options.height, !options.headless);
    audio_ = std::make_unique<SdlAudio>(!options.headless, "headless run");
    start_ = SDL_GetPerformanceCounter();
  }

  ~SdlPlatform() override { Close(); }

  void PollEvents(Input& input, PlatformEvents& events) override {
    const bool wasBackground = background_;
    resized_ = false;
    SDL_Event e;
    // Always to the end: a loop that stops early hides the next event for one pass.
    while (SDL_PollEvent(&e)) Dispatch(e, input, events);
    // A page knows better than its window events (which it may never send) and sizes its canvas.
    if (const int page = system::PageInBackground(); page >= 0) background_ = page == 1;
    if (int w = 0, h = 0; system::PageCanvasSize(w, h)) {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      if (ww != w || wh != h) SDL_SetWindowSize(window_, w, h);
    }
    // Only a change that still holds at the end of the pass is reported.
    if (background_ != wasBackground) events.background = background_ ? 1 : 0;
    if (resized_) FollowWindowSize();
  }

  // A window's frame is the window's own size in pixels, whatever shape it is given: the
  // camera shows more or less of the world around its centre and the interface scales, so
  // no part of the window is left as a bar.
  void FollowWindowSize() {
    int ow = 0, oh = 0;
    if (options_.headless || SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    if (ow == options_.width && oh == options_.height) return;
    options_.width = ow;
    options_.height = oh;
    drawer_->Resize(ow, oh);
  }

  void Render(Scene& scene, bool keep) override {
    // A page in the background is seen by nobody, and a browser lets a hidden page's frames
    // run only while they cost next to nothing.
    if (background_ && !keep && system::PageInBackground() == 1) return;
    drawer_->Draw(scene, keep);
    drawer_->Present();
  }
  void RecordFrames(RecordedFrame* into) override { drawer_->RecordInto(into); }
  void DrawRecorded(const RecordedFrame& frame) override { drawer_->DrawRecorded(frame); }

  bool SaveScreenshot(const std::string& path) override { return drawer_->SaveScreenshot(path); }

  void Sleep(double seconds) override {
    // A browser page must never wait: SDL_Delay would spin, and nothing else would run.
    if (options_.fixedFrameLength > 0 || !(seconds > 0) || !system::CanBlock()) return;
    SDL_Delay(static_cast<Uint32>(std::lround(std::min(seconds, 3600.0) * 1000.0)));
  }

  bool CanBlock() const override { return system::CanBlock(); }

  double Now() override {
    return static_cast<double>(SDL_GetPerformanceCounter() - start_) /
           static_cast<double>(SDL_GetPerformanceFrequency());
  }

  Audio& audio() override { return *audio_; }
  int FrameWidth() const override { return options_.width; }
  int FrameHeight() const override { return options_.height; }

  void SetScreenSaverEnabled(bool enabled) override {
    if (enabled)
      SDL_EnableScreenSaver();
    else
      SDL_DisableScreenSaver();
  }

  std::string UserDataFolder() override {
    if (!userFolderAsked_) {
      userFolderAsked_ = true;
      userFolder_ = SdlUserDataFolder();
    }
    return userFolder_;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    const std::string message = what + ": " + SDL_GetError();
    Close();
    throw InvalidOperationError(message);
  }

  void Close() {
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
    if (padsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    padsStarted_ = false;
    drawer_.reset();  // its textures go before their renderer
    audio_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoStarted_ = false;
  }

  void Dispatch(const SDL_Event& e, Input& input, PlatformEvents& events) {
    switch (e.type) {
      case SDL_QUIT:
        events.quit = true;
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat) input.PressKey(KeyOf(e.key.keysym.sym));
        break;
      case SDL_KEYUP:
        input.ReleaseKey(KeyOf(e.key.keysym.sym));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        OnFinger(e.type, e.tfinger, input);
        break;
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        OnMouse(e, input);
        break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
        OnPadPlugged(e.type == SDL_CONTROLLERDEVICEADDED, e.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (const Key k = PadKey(e.cbutton.button); k != Key::Unknown) {
          if (e.type == SDL_CONTROLLERBUTTONDOWN)
            input.PressKey(k);
          else
            input.ReleaseKey(k);
        }
        break;
      case SDL_WINDOWEVENT:
        OnWindow(e.window.event);
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        background_ = true;
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        background_ = false;
        break;
      default:
        break;
    }
  }

  void OnFinger(Uint32 type, const SDL_TouchFingerEvent& f, Input& input) {
    if (type == SDL_FINGERUP) {
      if (const int id = ReleaseFinger(f.touchId, f.fingerId); id >= 0) input.TouchUp(id);
      return;
    }
    const Vec2 p = OnFrame(f.x, f.y);
    input.TouchDown(FingerId(f.touchId, f.fingerId), p.x, p.y);
  }

  // Mouse events that SDL makes up from touches are left out: the finger came as itself.
  void OnMouse(const SDL_Event& e, Input& input) const {
    if (e.type == SDL_MOUSEMOTION) {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      const Vec2 p = MouseOnFrame(e.motion.x, e.motion.y);
      input.MouseMove(p.x, p.y);
      return;
    }
    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
    const Vec2 p = MouseOnFrame(e.button.x, e.button.y);
    input.MouseButton(e.type == SDL_MOUSEBUTTONDOWN, p.x, p.y);
  }

  void OnPadPlugged(bool added, Sint32 which) {
    if (added) {
      if (SDL_GameController* pad = SDL_GameControllerOpen(which)) pads_.push_back(pad);
      return;
    }
    for (auto it = pads_.begin(); it != pads_.end(); ++it)
      if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == which) {
        SDL_GameControllerClose(*it);
        pads_.erase(it);
        return;
      }
  }

  void OnWindow(Uint8 event) {
    if (event == SDL_WINDOWEVENT_SIZE_CHANGED) resized_ = true;
    if (event == SDL_WINDOWEVENT_MINIMIZED) background_ = true;
    if (event == SDL_WINDOWEVENT_RESTORED || event == SDL_WINDOWEVENT_MAXIMIZED) background_ = false;
    if (system::HiddenIsBackground()) {
      if (event == SDL_WINDOWEVENT_HIDDEN) background_ = true;
      if (event == SDL_WINDOWEVENT_SHOWN) background_ = false;
    }
  }

  // A window position in 0..1 (SDL's, y down) as a position on the frame, +y up.
  Vec2 OnFrame(float x, float y) const {
    int ow = options_.width, oh = options_.height;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const SDL_Rect r = drawer_->FrameOnWindow();
    const float fx = (x * static_cast<float>(ow) - static_cast<float>(r.x)) / static_cast<float>(std::max(1, r.w));
    const float fy = (y * static_cast<float>(oh) - static_cast<float>(r.y)) / static_cast<float>(std::max(1, r.h));
    return {Clamp01(fx), Clamp01(1.0f - fy)};
  }

  // A mouse position in window points as a position on the frame.
  Vec2 MouseOnFrame(int x, int y) const {
    int ww = options_.width, wh = options_.height;
    SDL_GetWindowSize(window_, &ww, &wh);
    return OnFrame(static_cast<float>(x) / static_cast<float>(std::max(1, ww)),
                   static_cast<float>(y) / static_cast<float>(std::max(1, wh)));
  }

  // The pad drives the menus as the keyboard does: the d-pad is the arrows, A is Return,
  // B and Start are Escape.
  static Key PadKey(Uint8 button) {
    switch (button) {
      case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
      case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
      case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
      case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
      case SDL_CONTROLLER_BUTTON_A: return Key::Return;
      case SDL_CONTROLLER_BUTTON_B:
      case SDL_CONTROLLER_BUTTON_START: return Key::Escape;
      default: return Key::Unknown;
    }
  }

  // SDL's finger ids are 64-bit and per device; the game gets small ones, reused
  // once the finger is lifted, lowest free first. A finger first seen moving (it went
  // down before the window had focus) counts as put down then.
  int FingerId(SDL_TouchID device, SDL_FingerID finger) {
    for (const Finger& f : fingers_)
      if (f.device == device && f.finger == finger) return f.id;
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; })) ++id;
    fingers_.push_back(Finger{device, finger, id});
    return id;
  }
  int ReleaseFinger(SDL_TouchID device, SDL_FingerID finger) {
    for (auto it = fingers_.begin(); it != fingers_.end(); ++it)
      if (it->device == device && it->finger == finger) {
        const int id = it->id;
        fingers_.erase(it);
        return id;
      }
    return -1;
  }

  struct Finger {
    SDL_TouchID device;
    SDL_FingerID finger;
    int id;
  };

  SdlPlatformOptions options_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlDrawer> drawer_;
  std::unique_ptr<SdlAudio> audio_;
  Uint64 start_ = 0;
  bool background_ = false;
  bool resized_ = false;  // the window's size changed during this pass of PollEvents
  std::vector<Finger> fingers_;
  bool padsStarted_ = false;
  std::vector<SDL_GameController*> pads_;
  bool userFolderAsked_ = false;
  std::string userFolder_;
};

}  // namespace

std::unique_ptr<Platform> CreateSdlPlatform(const SdlPlatformOptions& options) {
  return std::make_unique<SdlPlatform>(options);
}

std::string SdlUserDataFolder() {
  std::string folder;
  if (char* path = SDL_GetPrefPath("ChimeraChomp", "ChimeraChomp")) {
    folder = path;
    SDL_free(path);
  } else {
    // The engine's store then lives in memory: say so, rather than promise a file.
    Log(std::string("No per-user folder (") + SDL_GetError() + "); settings are kept for this run only");
  }
  return folder;
}

std::string SdlExecutableFolder() {
  std::string folder;
  if (char* path = SDL_GetBasePath()) {
    folder = path;
    SDL_free(path);
  }
  return folder;
}

}  // namespace engine
