#pragma once
// The SDL side of sprites and fonts, for the engine's SDL drawing code only.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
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
  SDL_Surface* surface = nullptr;  // RGBA32
  struct Made {
    std::uint64_t renderer;
    SDL_Texture* texture;
  };
  std::vector<Made> textures;

  // The sprite's texture for this renderer, made on first use; null if SDL refuses.
  // `smooth`: filtered when scaled (the software renderer scales much faster without).
  SDL_Texture* Texture(SDL_Renderer* renderer, std::uint64_t rendererId, bool smooth);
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
