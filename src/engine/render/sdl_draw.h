#pragma once
// Drawing a scene through an SDL renderer; used by the SDL platform.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/drawable.h"

namespace engine {

class Scene;

// Draws frames straight into the window while it has the frame's size (the platform
// resizes the frame with the window); a window of another size gets the frame drawn into
// a texture of the frame's size, copied over letterboxed to keep its shape. A frame drawn to be kept is read back before it is
// shown, for a screenshot taken later.
class SdlDrawer {
 public:
  // `showsWindow` false (headless): frames are drawn but never shown.
  SdlDrawer(SDL_Renderer* renderer, int width, int height, bool showsWindow);
  ~SdlDrawer();
  SdlDrawer(const SdlDrawer&) = delete;
  SdlDrawer& operator=(const SdlDrawer&) = delete;

  // Collects the scene's quads and draws them; `keep`: read back for SaveScreenshot.
  void Draw(Scene& scene, bool keep);
  void Present();
  bool SaveScreenshot(const std::string& path);

  // While set, each Draw leaves its frame in `*record` (its quads vector reused).
  void RecordInto(RecordedFrame* record) { record_ = record; }
  // Draws a recorded frame and shows it, as Draw and Present do.
  void DrawRecorded(const RecordedFrame& frame);

  // Where the frame lies in the window's pixels (for mapping touches onto the frame).
  SDL_Rect FrameOnWindow() const;
  int width() const { return width_; }
  int height() const { return height_; }
  // The frame takes a new size (the window's): drawn straight into the window again.
  void Resize(int width, int height);

 private:
  struct TextEntry {
    std::string text;
    int size = 0;
    const void* font = nullptr;
    int align = 0;
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    long lastUsed = 0;
  };
  void Begin(Color background);
  void End(bool keep);
  bool ReadFrame(std::vector<std::uint8_t>& pixels);
  // Where a quad lands on the frame, in pixels: its centre and size.
  struct Placed {
    SDL_FPoint c;
    float w, h;
  };
  // The texture a quad is copied from; `mirror` is the flip still left to SDL's turned copy.
  struct Copy {
    SDL_Texture* texture;
    PixelRect source;
    int mirroring;
    int mirror = 0;
  };
  void DrawSorted(Color background, float pixelsPerUnit, Vec2 center);
  int CoverIndex() const;
  bool SameUnder(int cover, Color background, float pixelsPerUnit, Vec2 center) const;
  void KeepUnder(int cover, Color background, float pixelsPerUnit, Vec2 center);
  bool DrawUnder(int cover, Color background, float pixelsPerUnit, Vec2 center);
  void DrawQuad(const engine::DrawQuad& q, float pixelsPerUnit, Vec2 cameraCenter);
  Placed Place(const engine::DrawQuad& q, float pixelsPerUnit, Vec2 cameraCenter) const;
  void UseMirroredTexture(const engine::DrawQuad& q, Copy& copy);
  bool OnFrame(const Placed& at) const;
  void FillQuad(const engine::DrawQuad& q, const Placed& at);
  void CopyQuad(const engine::DrawQuad& q, const Placed& at, const Copy& copy);
  bool CopyScaledOnce(const engine::DrawQuad& q, const SDL_FRect& dst, SDL_Color col, int mirroring);
  void DrawLines(const engine::DrawQuad& q);
  void FillShape(const engine::DrawQuad& q, const SDL_FPoint& center, float w, float h, float angle);
  SDL_Texture* TextTexture(const Text& text, int size, int* w, int* h);
  void DropUnusedTexts();

  SDL_Renderer* renderer_;
  std::uint64_t rendererId_;
  int width_, height_;
  bool showsWindow_;
  bool smooth_ = true;
  bool targets_ = false;                 // the renderer can draw into textures
  SDL_Texture* frame_ = nullptr;         // made when a letterbox first needs it
  bool viaFrame_ = false;                // this frame is drawn into frame_
  std::vector<std::uint8_t> kept_;       // a window's last kept frame, RGBA32
  bool drawn_ = false;
  long frameNumber_ = 0;
  RecordedFrame* record_ = nullptr;
  std::vector<engine::DrawQuad> quads_;
  std::vector<std::uint32_t> drawOrder_;  // indices into quads_, in drawing order
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<SDL_FPoint> linePoints_;
  std::unordered_map<const Text*, TextEntry> texts_;
  // What lies under a page's backdrop, as last drawn into underTexture_.
  struct Under {
    Color background;
    float pixelsPerUnit = 0;
    Vec2 center;
    std::vector<engine::DrawQuad> quads;
    std::vector<std::string> texts;
    std::vector<Vec2> points;
  } under_;
  SDL_Texture* underTexture_ = nullptr;
  int underSteady_ = 0;     // frames the part under the backdrop has stayed the same
  bool underDrawn_ = false;  // underTexture_ shows under_
};

}  // namespace engine
