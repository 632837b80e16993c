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

// Draws every frame into a texture of the frame's size and copies that to the window,
// letterboxed to keep its shape. The texture outlives the present, so a screenshot
// taken after the frame was shown still gets that frame.
class SdlDrawer {
 public:
  // `showsWindow` false (headless): frames are drawn but never copied to the window.
  SdlDrawer(SDL_Renderer* renderer, int width, int height, bool showsWindow);
  ~SdlDrawer();
  SdlDrawer(const SdlDrawer&) = delete;
  SdlDrawer& operator=(const SdlDrawer&) = delete;

  void Draw(Scene& scene);
  void Present();
  bool SaveScreenshot(const std::string& path);

  // Where the frame lies in the window's pixels (for mapping touches onto the frame).
  SDL_Rect FrameOnWindow() const;
  int width() const { return width_; }
  int height() const { return height_; }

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
  void DrawQuad(const engine::DrawQuad& q, float pixelsPerUnit, Vec2 cameraCenter);
  void DrawLines(const engine::DrawQuad& q);
  void FillShape(const engine::DrawQuad& q, const SDL_FPoint& center, float w, float h, float angle);
  SDL_Texture* TextTexture(const Text& text, int size, int* w, int* h);
  void DropUnusedTexts();

  SDL_Renderer* renderer_;
  std::uint64_t rendererId_;
  int width_, height_;
  bool showsWindow_;
  bool smooth_ = true;
  SDL_Texture* frame_ = nullptr;       // null when the renderer cannot draw into textures
  std::vector<std::uint8_t> copy_;     // then each frame is read back before present
  bool drawn_ = false;
  long frameNumber_ = 0;
  std::vector<engine::DrawQuad> quads_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<SDL_FPoint> linePoints_;
  std::unordered_map<const Text*, TextEntry> texts_;
};

}  // namespace engine
