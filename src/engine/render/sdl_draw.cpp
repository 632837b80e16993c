#include "engine/render/sdl_draw.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/render/camera.h"
#include "engine/render/sdl_assets.h"
#include "engine/render/text.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
// A text not drawn for this many frames gives its texture back.
constexpr long kTextKeepFrames = 120;

Uint8 Channel(float c) { return static_cast<Uint8>(std::lround(Clamp01(c) * 255.0f)); }
SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

}  // namespace

SdlDrawer::SdlDrawer(SDL_Renderer* renderer, int width, int height, bool showsWindow)
    : renderer_(renderer), rendererId_(RegisterRenderer()), width_(width), height_(height), showsWindow_(showsWindow) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  const bool known = SDL_GetRendererInfo(renderer_, &info) == 0;
  smooth_ = known && !(info.flags & SDL_RENDERER_SOFTWARE);
  if (SDL_RenderTargetSupported(renderer_)) {
    // In the renderer's own format the copy to the window is a plain copy, not a conversion.
    const Uint32 format = known && info.num_texture_formats > 0 ? info.texture_formats[0]
                                                                  : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
    frame_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, width, height);
    if (frame_) SDL_SetTextureScaleMode(frame_, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  }
  if (!frame_) Log(std::string("Renderer draws straight to the window: ") + SDL_GetError());
  quads_.reserve(256);
}

SdlDrawer::~SdlDrawer() {
  for (auto& [text, entry] : texts_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
  if (frame_) SDL_DestroyTexture(frame_);
  UnregisterRenderer(rendererId_);
}

void SdlDrawer::Draw(Scene& scene) {
  ++frameNumber_;
  if (frame_) SDL_SetRenderTarget(renderer_, frame_);

  const Camera* camera = nullptr;
  for (Camera* c : scene.FindObjectsOfType<Camera>())
    if (c->enabled) {
      camera = c;
      break;
    }
  static const Camera fallback;  // a scene without a camera is seen through the defaults
  const Color bg = camera ? camera->backgroundColor : fallback.backgroundColor;
  const float orthoSize = camera ? camera->orthographicSize : fallback.orthographicSize;
  const Vec2 cameraCenter = camera ? camera->gameObject().Position().xy() : Vec2{};
  const float pixelsPerUnit = orthoSize > 0 ? static_cast<float>(height_) / (2 * orthoSize) : 0;

  const SDL_Color clear = ToSdl(bg);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
  SDL_RenderClear(renderer_);

  quads_.clear();
  for (const auto& object : scene.objects()) {
    if (object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
    for (const auto& c : object->components()) {
      if (c->IsDestroyed() || !c->enabled) continue;
      const auto* drawable = dynamic_cast<const Drawable*>(c.get());
      if (!drawable) continue;
      try {
        drawable->CollectQuads(quads_);
      } catch (const std::exception& e) {
        scene.engine().ReportError(*c, "Render", e.what());
      }
    }
  }
  std::stable_sort(quads_.begin(), quads_.end(), [](const engine::DrawQuad& a, const engine::DrawQuad& b) {
    if (a.screen != b.screen) return !a.screen;
    return a.order < b.order;
  });
  for (const engine::DrawQuad& q : quads_) DrawQuad(q, pixelsPerUnit, cameraCenter);
  quads_.clear();  // lets go of sprites between frames

  if (frameNumber_ % kTextKeepFrames == 0) DropUnusedTexts();
  drawn_ = true;
}

void SdlDrawer::DrawQuad(const engine::DrawQuad& q, float pixelsPerUnit, Vec2 cameraCenter) {
  if (q.color.a <= 0) return;
  SDL_FPoint c;
  float w, h;
  if (q.screen) {
    w = q.size.x;
    h = q.size.y;
    c.x = q.anchor.x * static_cast<float>(width_) + q.center.x;
    c.y = static_cast<float>(height_) - (q.anchor.y * static_cast<float>(height_) + q.center.y);
  } else {
    w = q.size.x * pixelsPerUnit;
    h = q.size.y * pixelsPerUnit;
    c.x = static_cast<float>(width_) / 2 + (q.center.x - cameraCenter.x) * pixelsPerUnit;
    c.y = static_cast<float>(height_) / 2 - (q.center.y - cameraCenter.y) * pixelsPerUnit;
  }

  SDL_Texture* texture = nullptr;
  if (q.text) {
    int tw = 0, th = 0;
    texture = TextTexture(*q.text, &tw, &th);
    if (!texture) return;
    w = static_cast<float>(tw);
    h = static_cast<float>(th);
  } else if (q.sprite) {
    texture = q.sprite->impl().Texture(renderer_, rendererId_, smooth_);
  }
  // Not a number or beyond float's range: nothing sensible to draw.
  if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
  // Whatever the rotation, the quad lies within this distance of its centre.
  const float reach = 0.5f * (w + h);
  if (c.x + reach < 0 || c.x - reach > static_cast<float>(width_) || c.y + reach < 0 ||
      c.y - reach > static_cast<float>(height_))
    return;

  const SDL_Color col = ToSdl(q.color);
  const SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
  // Plain fills and copies where they do: the software renderer's triangles and turned
  // copies cost many times more per pixel.
  if (!texture) {
    // Opaque fills skip blending, which the software renderer does pixel by pixel.
    SDL_SetRenderDrawBlendMode(renderer_, col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (q.shape == engine::DrawQuad::Shape::Rect && q.rotation == 0) {
      SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
      SDL_RenderFillRectF(renderer_, &dst);
    } else {
      FillShape(q, c, w, h, q.rotation);
    }
    return;
  }
  SDL_SetTextureColorMod(texture, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(texture, col.a);
  if (q.rotation == 0 && !q.flipX && !q.flipY) {
    SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
    return;
  }
  const int flip = (q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (q.flipY ? SDL_FLIP_VERTICAL : 0);
  // SDL turns clockwise on a y-down screen; our degrees turn counter-clockwise.
  SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, -static_cast<double>(q.rotation), nullptr,
                    static_cast<SDL_RendererFlip>(flip));
}

void SdlDrawer::FillShape(const engine::DrawQuad& q, const SDL_FPoint& center, float w, float h, float angle) {
  const SDL_Color col = ToSdl(q.color);
  const float rad = angle * kPi / 180.0f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  // Local points with +y up, turned counter-clockwise, then flipped onto the y-down screen.
  auto put = [&](float x, float y) {
    SDL_Vertex v{};
    v.position = {center.x + x * cs - y * sn, center.y - (x * sn + y * cs)};
    v.color = col;
    vertices_.push_back(v);
  };
  vertices_.clear();
  indices_.clear();
  if (q.shape == engine::DrawQuad::Shape::Circle) {
    // Clamped while still a float: an enormous size is beyond int's range.
    const int segments = static_cast<int>(std::clamp(std::max(w, h) / 3, 16.0f, 96.0f));
    put(0, 0);
    for (int i = 0; i < segments; ++i) {
      const float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
      put(w / 2 * std::cos(t), h / 2 * std::sin(t));
      indices_.insert(indices_.end(), {0, 1 + i, 1 + (i + 1) % segments});
    }
  } else {
    put(-w / 2, -h / 2);
    put(w / 2, -h / 2);
    put(w / 2, h / 2);
    put(-w / 2, h / 2);
    indices_ = {0, 1, 2, 0, 2, 3};
  }
  SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
}

SDL_Texture* SdlDrawer::TextTexture(const Text& text, int* w, int* h) {
  TextEntry& e = texts_[&text];
  e.lastUsed = frameNumber_;
  Font* font = text.ResolvedFont();
  if (!font) return nullptr;
  // Lines line up on the side the text hangs from.
  const float column = Text::AnchorPoint(text.anchor).x;
  const int align = column == 0 ? TTF_WRAPPED_ALIGN_LEFT : column == 1 ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_CENTER;
  if (!e.texture || e.text != text.text || e.size != text.fontSize || e.font != font || e.align != align) {
    if (e.texture) SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
    e.text = text.text;
    e.size = text.fontSize;
    e.font = font;
    e.align = align;
    if (TTF_Font* face = font->impl().Face(text.fontSize)) {
      TTF_SetFontWrappedAlign(face, align);
      // Drawn white and tinted per frame, so a fading colour needs no new texture.
      if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(face, text.text.c_str(), SDL_Color{255, 255, 255, 255}, 0)) {
        e.texture = SDL_CreateTextureFromSurface(renderer_, s);
        e.w = s->w;
        e.h = s->h;
        SDL_FreeSurface(s);
        if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
      }
    }
  }
  *w = e.w;
  *h = e.h;
  return e.texture;
}

void SdlDrawer::DropUnusedTexts() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frameNumber_ - it->second.lastUsed >= kTextKeepFrames) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

SDL_Rect SdlDrawer::FrameOnWindow() const {
  int ow = width_, oh = height_;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const double scale = std::min(static_cast<double>(ow) / width_, static_cast<double>(oh) / height_);
  const int w = static_cast<int>(std::lround(width_ * scale));
  const int h = static_cast<int>(std::lround(height_ * scale));
  return {(ow - w) / 2, (oh - h) / 2, w, h};
}

void SdlDrawer::Present() {
  if (frame_ && !showsWindow_) {
    // Nobody sees a headless window: the frame stays in its texture for screenshots.
    SDL_RenderFlush(renderer_);
    return;
  }
  if (frame_) {
    SDL_SetRenderTarget(renderer_, nullptr);
    const SDL_Rect dst = FrameOnWindow();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (dst.x > 0 || dst.y > 0 || dst.w < ow || dst.h < oh) {  // bars beside or above the frame
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, frame_, nullptr, &dst);
  } else if (drawn_) {
    copy_.resize(static_cast<std::size_t>(width_) * height_ * 4);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, copy_.data(), width_ * 4);
  }
  SDL_RenderPresent(renderer_);
}

bool SdlDrawer::SaveScreenshot(const std::string& path) {
  if (!drawn_) {
    Log("Screenshot not saved: no frame has been drawn yet");
    return false;
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * height_ * 4);
  if (frame_) {
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, frame_);
    const int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), width_ * 4);
    SDL_SetRenderTarget(renderer_, previous);
    if (rc != 0) {
      Log("Screenshot not saved: " + std::string(SDL_GetError()));
      return false;
    }
  } else {
    if (copy_.size() != pixels.size()) {
      Log("Screenshot not saved: no frame has been shown yet");
      return false;
    }
    pixels = copy_;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width_, height_, 32, width_ * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    Log("Screenshot not saved: " + std::string(SDL_GetError()));
    return false;
  }
  const std::filesystem::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // Written aside and renamed, so whoever waits for the file never reads half of it.
  const std::string temp = path + ".tmp";
  const bool saved = IMG_SavePNG(surface, temp.c_str()) == 0;
  SDL_FreeSurface(surface);
  if (!saved || std::rename(temp.c_str(), path.c_str()) != 0) {
    Log("Screenshot not saved to " + path + ": " + (saved ? std::string("cannot rename") : IMG_GetError()));
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace engine
