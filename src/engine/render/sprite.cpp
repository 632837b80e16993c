/*
 * Loads PNG sprites and turns them into SDL textures on demand. Loading checks the header and the
 * chunk checksums but keeps the file compressed; the first call that needs pixels decodes it and
 * drops the compressed bytes. Textures are then made per renderer and per mirroring, with further
 * copies resampled to a size that stays the same for a few frames. A set of live renderer ids,
 * shared by all sprites, decides whether a stored texture may still be destroyed, since SDL frees
 * a renderer's textures along with the renderer.
 */
#include "engine/render/sprite.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#include "engine/core/error.h"
#include "engine/core/file_path.h"
#include "engine/core/log.h"
#include "engine/render/sdl_assets.h"
#include "engine/scene/asset_cache.h"

namespace engine {
namespace {
// Kept inside a function so that the set exists from the first call, whatever the order of static
// initialisation.
std::set<std::uint64_t>& LiveRenderers() {
  static std::set<std::uint64_t> live;
  return live;
}
// Counts up and is never reused, unlike a renderer's address, which a later renderer may get
// again.
std::uint64_t g_nextRenderer = 1;
}  // namespace

// Register a renderer before making textures under its id: an id not in the set counts as gone,
// and its textures are dropped from the lists without being destroyed.
std::uint64_t RegisterRenderer() {
  const std::uint64_t id = g_nextRenderer++;
  LiveRenderers().insert(id);
  return id;
}
// From here on sprites only forget this renderer's textures and leave freeing them to SDL.
void UnregisterRenderer(std::uint64_t id) { LiveRenderers().erase(id); }
bool RendererAlive(std::uint64_t id) { return LiveRenderers().count(id) != 0; }

namespace {
// A copy of `surface` (RGBA32) mirrored left to right and/or top to bottom.
SDL_Surface* Mirrored(SDL_Surface* surface, int mirror) {
  // The caller owns the copy and frees it; null when SDL cannot make the surface.
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return nullptr;
  for (int y = 0; y < surface->h; ++y) {
    // With four rows, row 0 of the copy is read from row 3.
    const int fromRow = mirror & Sprite::Impl::kMirrorY ? surface->h - 1 - y : y;
    // Rows are stepped by pitch, in bytes, as SDL may pad them; a pixel moves as one 32-bit unit,
    // so its channels keep their order.
    const auto* from = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                              fromRow * surface->pitch);
    auto* to = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(out->pixels) + y * out->pitch);
    if (mirror & Sprite::Impl::kMirrorX)
      std::reverse_copy(from, from + surface->w, to);
    else
      std::copy(from, from + surface->w, to);
  }
  return out;
}
}  // namespace

// Decodes at most once: afterwards either `surface` or `failed` is set and further calls return at
// once. The surface stays owned by the Impl.
SDL_Surface* Sprite::Impl::Pixels() {
  if (surface || failed) return surface;
  // SDL reads straight from `file` without copying it, so the bytes must stay until decoding is
  // over. The 1 passed below makes SDL_image close the reader, on failure too.
  SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
  SDL_Surface* loaded = rw ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr;
  if (loaded) {
    // One fixed format, four bytes a pixel, is what Mirrored, Opaque and the stretching in
    // ScaledTexture rely on.
    surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
  }
  if (!surface) {
    // Its chunks were sound at load; the game goes on without this picture.
    failed = true;
    Log("Cannot load sprite: " + path + " (" + (loaded ? SDL_GetError() : IMG_GetError()) + ")");
  }
  // Swapping with an empty vector gives the memory back, which clear() need not do. After a
  // failure the bytes are of no use either, as there is no second try.
  std::vector<std::uint8_t>().swap(file);
  return surface;
}

// The texture stays owned by the sprite. `smooth` counts only when the texture is made, since it
// is not part of what the lookup compares.
SDL_Texture* Sprite::Impl::Texture(SDL_Renderer* renderer, std::uint64_t rendererId, bool smooth, int mirror) {
  for (const Made& m : textures)
    if (m.renderer == rendererId && m.mirror == mirror) return m.texture;
  SDL_Surface* pixels = Pixels();
  if (!pixels) return nullptr;
  // Forget textures of renderers that are gone; their ids never come back.
  textures.erase(std::remove_if(textures.begin(), textures.end(),
                                [](const Made& m) { return !RendererAlive(m.renderer); }),
                 textures.end());
  // Unmirrored, `source` is the kept surface itself, so only a mirrored copy is freed after the
  // upload.
  SDL_Surface* source = mirror ? Mirrored(pixels, mirror) : pixels;
  if (!source) return nullptr;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, source);
  if (source != pixels) SDL_FreeSurface(source);
  if (!texture) return nullptr;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  textures.push_back(Made{rendererId, texture, mirror});
  return texture;
}

// Gives null until one size and mirroring has been asked for in three frames running, so a sprite
// whose size is changing is not resampled every frame; the caller needs another way to draw until
// then. First asked for in frame 10, the copy is made in frame 12.
SDL_Texture* Sprite::Impl::ScaledTexture(SDL_Renderer* renderer, std::uint64_t rendererId, int w, int h,
                                         long frame, int mirror) {
  // A scaled copy not drawn for this many frames is given back.
  constexpr long kKeepFrames = 120;
  // Frames running at one size before it gets its own copy.
  constexpr int kSteadyFrames = 3;
  // The side limit keeps one copy to at most 4096 × 4096 × 4 bytes, 64 MB.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
  SDL_Surface* pixels = Pixels();
  if (!pixels) return nullptr;
  SDL_Texture* found = nullptr;
  // The scan goes on after a match so that stale copies are cleared in the same pass. A copy last
  // used in frame 100 survives frame 220 and goes in frame 221.
  for (std::size_t i = 0; i < scaled.size();) {
    Scaled& e = scaled[i];
    if (!RendererAlive(e.renderer) || frame - e.lastUsed > kKeepFrames) {
      if (RendererAlive(e.renderer)) SDL_DestroyTexture(e.texture);
      // The last entry fills the gap, so `i` stays put to look at the entry moved in.
      scaled[i] = scaled.back();
      scaled.pop_back();
      continue;
    }
    if (e.renderer == rendererId && e.w == w && e.h == h && e.mirror == mirror) {
      e.lastUsed = frame;
      found = e.texture;
    }
    ++i;
  }
  if (found) return found;

  SeenSize* slot = nullptr;
  SeenSize* oldest = &seen[0];
  // Finds the record of this size, and the one asked for longest ago in case there is none.
  for (SeenSize& s : seen) {
    if (s.w == w && s.h == h && s.mirror == mirror) slot = &s;
    if (s.lastFrame < oldest->lastFrame) oldest = &s;
  }
  // A new size takes over the oldest record and starts its run at 1.
  if (!slot) {
    *oldest = SeenSize{w, h, mirror, frame, 1};
    return nullptr;
  }
  // Without this, three quads of one size would count as three steady frames at once.
  if (slot->lastFrame == frame) return nullptr;  // another copy this frame
  // A skipped frame starts the run again: asked for in frames 10 and 12, the count is 1.
  slot->frames = slot->lastFrame == frame - 1 ? slot->frames + 1 : 1;
  slot->lastFrame = frame;
  if (slot->frames < kSteadyFrames) return nullptr;

  // When a step from here on fails, the run is kept, so the next frame in a row tries again.
  SDL_Surface* resized = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!resized) return nullptr;
  SDL_Surface* source = mirror ? Mirrored(pixels, mirror) : pixels;
  SDL_Texture* texture = nullptr;
  // SDL_SoftStretchLinear needs both surfaces to be 32-bit and of the same format.
  if (source && SDL_SoftStretchLinear(source, nullptr, resized, nullptr) == 0) {
    texture = SDL_CreateTextureFromSurface(renderer, resized);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  }
  // `source` may be null here when mirroring failed; SDL_FreeSurface accepts that.
  if (source != pixels) SDL_FreeSurface(source);
  SDL_FreeSurface(resized);
  if (texture) scaled.push_back(Scaled{rendererId, w, h, mirror, texture, frame});
  return texture;
}

// Destroying a texture whose renderer is gone would free it twice.
Sprite::Impl::~Impl() {
  for (const Made& m : textures)
    if (RendererAlive(m.renderer)) SDL_DestroyTexture(m.texture);
  for (const Scaled& e : scaled)
    if (RendererAlive(e.renderer)) SDL_DestroyTexture(e.texture);
  SDL_FreeSurface(surface);
}

// Decodes the picture if that has not happened yet. An empty rectangle stands for the whole
// picture, and a picture that cannot be decoded counts as not opaque.
bool Sprite::Opaque(int x, int y, int w, int h) const {
  const SDL_Surface* s = impl_->Pixels();
  if (!s) return false;
  if (w <= 0 || h <= 0) {
    x = y = 0;
    w = s->w;
    h = s->h;
  }
  // This also keeps the loop below inside the pixels.
  if (x < 0 || y < 0 || x + w > s->w || y + h > s->h) return false;
  for (int row = y; row < y + h; ++row) {
    const auto* p = static_cast<const std::uint8_t*>(s->pixels) + row * s->pitch + x * 4;
    for (int col = 0; col < w; ++col)
      if (p[col * 4 + 3] != 255) return false;  // RGBA32: alpha is the fourth byte
  }
  return true;
}

Sprite::Sprite(std::string path, std::unique_ptr<Impl> impl, int width, int height)
    : path_(std::move(path)), impl_(std::move(impl)), width_(width), height_(height) {}

// Defined here because destroying the unique_ptr needs the full Impl, which the header only
// declares.
Sprite::~Sprite() = default;

namespace {
// The width and height a PNG's header gives; false when the bytes do not start a PNG.
bool PngSize(const std::vector<std::uint8_t>& file, std::uint32_t& width, std::uint32_t& height) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Signature, then the first chunk, which must be IHDR: length, type, width, height.
  if (file.size() < 24 || std::memcmp(file.data(), kSignature, 8) != 0 || std::memcmp(file.data() + 12, "IHDR", 4) != 0)
    return false;
  auto big = [&](std::size_t at) {
    return std::uint32_t{file[at]} << 24 | std::uint32_t{file[at + 1]} << 16 | std::uint32_t{file[at + 2]} << 8 |
           std::uint32_t{file[at + 3]};
  };
  // 8 bytes of signature, 4 of length and 4 of type come before the width.
  width = big(16);
  height = big(20);
  return true;
}

// Whether the PNG's chunks are whole and each matches its checksum, up to IEND: what a
// damaged or cut file fails on, checked at load without decoding any pixel.
bool PngChunksSound(const std::vector<std::uint8_t>& file) {
  // The CRC-32 table is built once, on the first call.
  static const std::uint32_t* table = [] {
    static std::uint32_t t[256];
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  auto big = [&](std::size_t at) {
    return std::uint32_t{file[at]} << 24 | std::uint32_t{file[at + 1]} << 16 | std::uint32_t{file[at + 2]} << 8 |
           std::uint32_t{file[at + 3]};
  };
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::uint32_t length = big(at);
    // 12 bytes are the chunk's length, type and checksum. The loop condition keeps this
    // subtraction from wrapping: at 8 in a file of 100 bytes, up to 80 bytes of data fit.
    if (length > file.size() - at - 12) return false;
    std::uint32_t crc = 0xffffffffu;
    // The checksum covers the type and the data but not the length field.
    for (std::size_t i = at + 4; i < at + 8 + length; ++i) crc = table[(crc ^ file[i]) & 0xff] ^ (crc >> 8);
    if ((crc ^ 0xffffffffu) != big(at + 8 + length)) return false;
    // Bytes after IEND are not looked at.
    if (std::memcmp(file.data() + at + 4, "IEND", 4) == 0) return true;
    at += 12 + length;
  }
  return false;
}
}  // namespace

std::shared_ptr<Sprite> Sprite::Load(AssetCache& cache, const std::string& path) {
  const std::string full = cache.FullPath(path);
  std::ifstream in(FilePath(full), std::ios::binary);
  if (!in) throw InvalidOperationError("Cannot load sprite: " + path + " (" + MissingFileReason(full) + ")");
  in.seekg(0, std::ios::end);
  // A failed tellg gives -1, which the check below refuses. Its upper limit also keeps the size
  // within the int Pixels casts it to.
  const std::streamoff size = in.tellg();
  in.seekg(0);
  // Far more than the compressed pixels of the largest sprite take.
  if (size < 0 || size > (std::streamoff{1} << 28))
    throw InvalidOperationError("Cannot load sprite: " + path + " (the file is too large)");
  std::vector<std::uint8_t> file(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(file.data()), size))
    throw InvalidOperationError("Cannot load sprite: " + path + " (cannot read file)");
  // The size is taken from the header before anything is decoded: the decoder would
  // make room for every pixel the header claims.
  std::uint32_t w = 0, h = 0;
  if (!PngSize(file, w, h)) throw InvalidOperationError("Cannot load sprite: " + path + " (not a PNG image)");
  // Both limits apply: 8192 × 2048 is exactly kMaxPixels and passes, 8192 × 2049 does not.
  if (w > kMaxSide || h > kMaxSide || std::uint64_t{w} * h > kMaxPixels)
    throw InvalidOperationError("Cannot load sprite: " + path + " (" + std::to_string(w) + "×" + std::to_string(h) +
                                " pixels; a sprite has at most " + std::to_string(kMaxSide) + " on a side and " +
                                std::to_string(kMaxPixels) + " in all)");
  if (!PngChunksSound(file))
    throw InvalidOperationError("Cannot load sprite: " + path + " (the image is damaged or cut short)");
  auto impl = std::make_unique<Impl>();
  impl->file = std::move(file);
  impl->path = path;
  // make_shared cannot reach the private constructor.
  return std::shared_ptr<Sprite>(new Sprite(path, std::move(impl), static_cast<int>(w), static_cast<int>(h)));
}

std::shared_ptr<Sprite> Sprite::FromPixels(int width, int height, const std::vector<std::uint8_t>& rgba,
                                           std::string name) {
  // The copy below trusts this size: 2 × 3 pixels need 24 bytes.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
    throw InvalidOperationError("Sprite pixels do not match its size: " + name);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) throw InvalidOperationError("Cannot make sprite: " + name + " (" + SDL_GetError() + ")");
  // Copied row by row because the surface's pitch may be larger than width × 4.
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch,
                rgba.data() + static_cast<std::size_t>(y) * width * 4, static_cast<std::size_t>(width) * 4);
  auto impl = std::make_unique<Impl>();
  // With the surface already set, Pixels never looks for file bytes.
  impl->surface = surface;
  return std::shared_ptr<Sprite>(new Sprite(std::move(name), std::move(impl), width, height));
}

}  // namespace engine
