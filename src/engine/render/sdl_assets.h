#pragma once
// The SDL side of sprites and fonts, for the engine's SDL drawing code only.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/sprite.h"

namespace engine {

// Renderers are told apart by a number that is never reused, so a texture made for
// a renderer that is gone is recognised (SDL freed it with its renderer).
std::uint64_t RegisterRenderer();
void UnregisterRenderer(std::uint64_t id);
bool RendererAlive(std::uint64_t id);

struct Sprite::Impl {
  // RGBA32; decoded from `file` when first needed, so what the first frames do not draw
  // costs no decoding at start. Null when the pixels cannot be had.
  SDL_Surface* Pixels();
  SDL_Surface* surface = nullptr;
  std::vector<std::uint8_t> file;  // the PNG until it is decoded
  std::string path;                // for the message should decoding fail
  bool failed = false;
  struct Made {
    std::uint64_t renderer;
    SDL_Texture* texture;
    int mirror;
  };
  std::vector<Made> textures;

  // Mirrorings of a texture: the bits of SDL_RendererFlip.
  static constexpr int kMirrorX = SDL_FLIP_HORIZONTAL, kMirrorY = SDL_FLIP_VERTICAL;
  // The sprite's texture for this renderer, made on first use; null if SDL refuses.
  // `smooth`: filtered when scaled (the software renderer scales much faster without).
  // `mirror` (kMirrorX, kMirrorY): a copy of the pixels mirrored once, for parts drawn
  // mirrored, which would otherwise take the renderer's slow turned copy on every frame.
  SDL_Texture* Texture(SDL_Renderer* renderer, std::uint64_t rendererId, bool smooth, int mirror = 0);

  // For renderers that scale on the CPU: a copy of the sprite scaled once to w × h
  // pixels, for a size that the sprite has been drawn at on several frames running
  // (scenery keeps its size for life; an animated part changes it every frame and
  // keeps being scaled per copy). Null while the size is not yet steady.
  SDL_Texture* ScaledTexture(SDL_Renderer* renderer, std::uint64_t rendererId, int w, int h, long frame,
                             int mirror = 0);

  struct Scaled {
    std::uint64_t renderer;
    int w, h, mirror;
    SDL_Texture* texture;
    long lastUsed;
  };
  std::vector<Scaled> scaled;
  // Sizes seen lately, in a fixed table so that watching them allocates nothing.
  struct SeenSize {
    int w = 0, h = 0, mirror = 0;
    long lastFrame = -2;
    int frames = 0;
  };
  static constexpr int kSeenSizes = 16;
  SeenSize seen[kSeenSizes];
  ~Impl();
};

struct Font::Impl {
  std::vector<unsigned char> bytes;  // the file, which SDL_ttf reads from for every size
  std::map<int, TTF_Font*> faces;

  // The font at `size` pixels; null if SDL_ttf refuses.
  TTF_Font* Face(int size);
  ~Impl();
};

}  // namespace engine
