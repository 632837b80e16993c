#include "engine/render/sprite.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#include "engine/core/error.h"
#include "engine/render/sdl_assets.h"
#include "engine/scene/asset_cache.h"

namespace engine {
namespace {
std::set<std::uint64_t>& LiveRenderers() {
  static std::set<std::uint64_t> live;
  return live;
}
std::uint64_t g_nextRenderer = 1;
}  // namespace

std::uint64_t RegisterRenderer() {
  const std::uint64_t id = g_nextRenderer++;
  LiveRenderers().insert(id);
  return id;
}
void UnregisterRenderer(std::uint64_t id) { LiveRenderers().erase(id); }
bool RendererAlive(std::uint64_t id) { return LiveRenderers().count(id) != 0; }

SDL_Texture* Sprite::Impl::Texture(SDL_Renderer* renderer, std::uint64_t rendererId, bool smooth) {
  for (const Made& m : textures)
    if (m.renderer == rendererId) return m.texture;
  // Forget textures of renderers that are gone; their ids never come back.
  textures.erase(std::remove_if(textures.begin(), textures.end(),
                                [](const Made& m) { return !RendererAlive(m.renderer); }),
                 textures.end());
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
  if (!texture) return nullptr;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  textures.push_back(Made{rendererId, texture});
  return texture;
}

Sprite::Impl::~Impl() {
  for (const Made& m : textures)
    if (RendererAlive(m.renderer)) SDL_DestroyTexture(m.texture);
  SDL_FreeSurface(surface);
}

Sprite::Sprite(std::string path, std::unique_ptr<Impl> impl, int width, int height)
    : path_(std::move(path)), impl_(std::move(impl)), width_(width), height_(height) {}

Sprite::~Sprite() = default;

std::shared_ptr<Sprite> Sprite::Load(AssetCache& cache, const std::string& path) {
  const std::string full = cache.FullPath(path);
  SDL_Surface* loaded = IMG_Load(full.c_str());
  if (!loaded) {
    const bool present = std::ifstream(full, std::ios::binary).good();
    throw InvalidOperationError("Cannot load sprite: " + path + " (" + (present ? IMG_GetError() : MissingFileReason(full)) +
                                ")");
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) throw InvalidOperationError("Cannot load sprite: " + path + " (" + SDL_GetError() + ")");
  auto impl = std::make_unique<Impl>();
  impl->surface = rgba;
  const int w = rgba->w, h = rgba->h;
  return std::shared_ptr<Sprite>(new Sprite(path, std::move(impl), w, h));
}

std::shared_ptr<Sprite> Sprite::FromPixels(int width, int height, const std::vector<std::uint8_t>& rgba,
                                           std::string name) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
    throw InvalidOperationError("Sprite pixels do not match its size: " + name);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) throw InvalidOperationError("Cannot make sprite: " + name + " (" + SDL_GetError() + ")");
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch,
                rgba.data() + static_cast<std::size_t>(y) * width * 4, static_cast<std::size_t>(width) * 4);
  auto impl = std::make_unique<Impl>();
  impl->surface = surface;
  return std::shared_ptr<Sprite>(new Sprite(std::move(name), std::move(impl), width, height));
}

}  // namespace engine
