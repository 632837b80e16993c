#pragma once
#include <string>

namespace engine {

class Input;
class Scene;
class Audio;
struct RecordedFrame;

// What happened outside the game since the last frame.
struct PlatformEvents {
  bool quit = false;
  int background = -1;  // 1: sent to the background (minimised); 0: back; -1: no change
};

// The one seam between the engine and the system it runs on: window, events,
// drawing, audio device, sleeping. SDL implements it; tests use a null one.
class Platform {
 public:
  virtual ~Platform() = default;
  // Drains every pending event into the input and the events.
  virtual void PollEvents(Input& input, PlatformEvents& events) = 0;
  // Draws the frame and shows it. `keep`: the frame is kept for SaveScreenshot, also once
  // it has been shown (a window's shown frame cannot be read back).
  virtual void Render(Scene& scene, bool keep) = 0;
  // Saves the last kept frame as a PNG; false (and a log line) on failure.
  virtual bool SaveScreenshot(const std::string& path) = 0;
  // Measurements: while `into` is set, every drawn frame is left in it; DrawRecorded draws
  // such a frame again, without the scene, and shows it (a platform that does not draw
  // does nothing).
  virtual void RecordFrames(RecordedFrame* /*into*/) {}
  virtual void DrawRecorded(const RecordedFrame& /*frame*/) {}
  // Blocks the calling thread. Headless platforms with a fixed frame length return at once.
  virtual void Sleep(double seconds) = 0;
  // False where the frame must never wait (a browser page: nothing else runs meanwhile, not
  // even the callbacks waited for). Waits then become tasks across frames.
  virtual bool CanBlock() const { return true; }
  // A real clock in seconds, for the frame length when none is fixed.
  virtual double Now() = 0;
  virtual Audio& audio() = 0;
  // The frame's size in pixels (what is drawn and saved); a window's follows the window.
  virtual int FrameWidth() const { return 1280; }
  virtual int FrameHeight() const { return 720; }
  virtual void SetScreenSaverEnabled(bool /*enabled*/) {}
  // The per-user folder for stored settings (with a trailing slash).
  virtual std::string UserDataFolder() = 0;
};

}  // namespace engine
