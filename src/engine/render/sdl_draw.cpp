#include "engine/render/sdl_draw.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/file_path.h"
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
  targets_ = SDL_RenderTargetSupported(renderer_);
  quads_.reserve(1024);
  drawOrder_.reserve(1024);
  linePoints_.reserve(1024);
}

SdlDrawer::~SdlDrawer() {
  for (auto& [text, entry] : texts_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
  if (frame_) SDL_DestroyTexture(frame_);
  if (underTexture_) SDL_DestroyTexture(underTexture_);
  UnregisterRenderer(rendererId_);
}

void SdlDrawer::Resize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (frame_) SDL_DestroyTexture(frame_);
  frame_ = nullptr;
  // The picture kept under a page is of the old size: made again at the new one.
  if (underTexture_) SDL_DestroyTexture(underTexture_);
  underTexture_ = nullptr;
  underDrawn_ = false;
  underSteady_ = 0;
  kept_.clear();
  drawn_ = false;
}

void SdlDrawer::Begin(Color background) {
  ++frameNumber_;
  // A window of the frame's size is drawn into as it is: a texture of the frame, copied
  // over, costs a full-size copy per frame and is only needed to letterbox.
  int ow = width_, oh = height_;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  viaFrame_ = false;
  if ((ow != width_ || oh != height_) && targets_) {
    if (!frame_) {
      SDL_RendererInfo info{};
      // In the renderer's own format the copy to the window is a plain copy, not a conversion.
      const Uint32 format = SDL_GetRendererInfo(renderer_, &info) == 0 && info.num_texture_formats > 0
                                ? info.texture_formats[0]
                                : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
      frame_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, width_, height_);
      if (frame_)
        SDL_SetTextureScaleMode(frame_, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
      else
        Log(std::string("Renderer draws straight to the window: ") + SDL_GetError());
    }
    viaFrame_ = frame_ != nullptr;
  }
  if (viaFrame_) SDL_SetRenderTarget(renderer_, frame_);
  const SDL_Color clear = ToSdl(background);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
  SDL_RenderClear(renderer_);
}

void SdlDrawer::End(bool keep) {
  if (frameNumber_ % kTextKeepFrames == 0) DropUnusedTexts();
  drawn_ = true;
  kept_.clear();
  // Headless, nothing is shown: the frame stays where it was drawn and is read when saved.
  // A window's frame is read now, before it is shown: once shown it cannot be read back.
  if (keep && showsWindow_ && !ReadFrame(kept_)) kept_.clear();
}

bool SdlDrawer::ReadFrame(std::vector<std::uint8_t>& pixels) {
  pixels.resize(static_cast<std::size_t>(width_) * height_ * 4);
  const SDL_Rect all{0, 0, width_, height_};
  if (SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_RGBA32, pixels.data(), width_ * 4) == 0) return true;
  Log("Screenshot: cannot read the frame back: " + std::string(SDL_GetError()));
  return false;
}

void SdlDrawer::Draw(Scene& scene, bool keep) {
  const Camera* camera = nullptr;
  for (const Camera* c : scene.kept().cameras)
    if (!c->IsDestroyed() && c->enabled && c->gameObject().ActiveInHierarchy()) {
      camera = c;
      break;
    }
  static const Camera fallback;  // a scene without a camera is seen through the defaults
  const Color background = camera ? camera->backgroundColor : fallback.backgroundColor;
  const float aspect = static_cast<float>(width_) / static_cast<float>(std::max(1, height_));
  const float orthoSize = camera ? camera->HalfHeight(aspect) : fallback.orthographicSize;
  const Vec2 center = camera ? camera->ViewCenter(aspect) : Vec2{};
  const float pixelsPerUnit = orthoSize > 0 ? static_cast<float>(height_) / (2 * orthoSize) : 0;
  Begin(background);

  ViewRect seen;
  if (pixelsPerUnit > 0) {
    const Vec2 half{static_cast<float>(width_) / 2 / pixelsPerUnit, static_cast<float>(height_) / 2 / pixelsPerUnit};
    seen = {center - half, center + half};
  }

  quads_.clear();
  for (const Drawable* drawable : scene.kept().drawables) {
    if (drawable->IsDestroyed() || !drawable->enabled || !drawable->gameObject().ActiveInHierarchy()) continue;
    try {
      drawable->CollectVisibleQuads(quads_, seen);
    } catch (const std::exception& e) {
      scene.engine().ReportError(const_cast<Drawable&>(*drawable), "Render", e.what());
    }
  }
  // Sorted by index with the collection order as the last key: as stable as
  // std::stable_sort, without the buffer that it allocates on every call.
  drawOrder_.clear();
  for (std::uint32_t i = 0; i < quads_.size(); ++i) drawOrder_.push_back(i);
  std::sort(drawOrder_.begin(), drawOrder_.end(), [this](std::uint32_t a, std::uint32_t b) {
    const engine::DrawQuad& qa = quads_[a];
    const engine::DrawQuad& qb = quads_[b];
    if (qa.screen != qb.screen) return !qa.screen;
    if (qa.order != qb.order) return qa.order < qb.order;
    return a < b;
  });
  DrawSorted(background, pixelsPerUnit, center);
  if (record_) {
    record_->background = background;
    record_->pixelsPerUnit = pixelsPerUnit;
    record_->center = center;
    record_->quads.clear();
    for (const std::uint32_t i : drawOrder_) record_->quads.push_back(quads_[i]);
  }
  quads_.clear();  // lets go of sprites between frames
  End(keep);
}

namespace {
bool SameQuad(const engine::DrawQuad& a, const engine::DrawQuad& b) {
  return a.sprite == b.sprite && a.source.x == b.source.x && a.source.y == b.source.y && a.source.w == b.source.w &&
         a.source.h == b.source.h && a.shape == b.shape && a.center == b.center && a.size == b.size &&
         a.rotation == b.rotation && a.color == b.color && a.flipX == b.flipX && a.flipY == b.flipY &&
         a.opaque == b.opaque && a.screen == b.screen && a.anchor == b.anchor && a.text == b.text &&
         a.fontPixels == b.fontPixels && a.pointCount == b.pointCount && a.thickness == b.thickness;
}
}  // namespace

int SdlDrawer::CoverIndex() const {
  for (std::size_t k = drawOrder_.size(); k-- > 0;) {
    const engine::DrawQuad& q = quads_[drawOrder_[k]];
    if (q.screen && !q.sprite && !q.text && !q.points && q.shape == engine::DrawQuad::Shape::Rect &&
        q.rotation == 0 && q.color.a > 0) {
      const float left = q.anchor.x * static_cast<float>(width_) + q.center.x - q.size.x / 2;
      const float bottom = q.anchor.y * static_cast<float>(height_) + q.center.y - q.size.y / 2;
      if (left <= 0 && bottom <= 0 && left + q.size.x >= static_cast<float>(width_) &&
          bottom + q.size.y >= static_cast<float>(height_))
        return static_cast<int>(k);
    }
  }
  return -1;
}

bool SdlDrawer::SameUnder(int cover, Color background, float pixelsPerUnit, Vec2 center) const {
  if (static_cast<int>(under_.quads.size()) != cover + 1 || !(under_.background == background) ||
      under_.pixelsPerUnit != pixelsPerUnit || !(under_.center == center))
    return false;
  std::size_t text = 0, point = 0;
  for (int k = 0; k <= cover; ++k) {
    const engine::DrawQuad& q = quads_[drawOrder_[static_cast<std::size_t>(k)]];
    if (!SameQuad(q, under_.quads[static_cast<std::size_t>(k)])) return false;
    if (q.text && q.text->text != under_.texts[text++]) return false;
    for (int i = 0; i < q.pointCount; ++i)
      if (!(q.points[i] == under_.points[point++])) return false;
  }
  return true;
}

void SdlDrawer::KeepUnder(int cover, Color background, float pixelsPerUnit, Vec2 center) {
  under_.background = background;
  under_.pixelsPerUnit = pixelsPerUnit;
  under_.center = center;
  under_.quads.clear();
  under_.points.clear();
  // The texts are assigned over the last ones, so a scene that keeps changing under a page
  // reuses their room instead of allocating every frame.
  std::size_t texts = 0;
  for (int k = 0; k <= cover; ++k) {
    const engine::DrawQuad& q = quads_[drawOrder_[static_cast<std::size_t>(k)]];
    under_.quads.push_back(q);
    if (q.text) {
      if (texts == under_.texts.size()) under_.texts.emplace_back();
      under_.texts[texts++].assign(q.text->text);
    }
    under_.points.insert(under_.points.end(), q.points, q.points + q.pointCount);
  }
  under_.texts.resize(texts);
}

// A page over a paused scene: everything up to the page's full-frame backdrop is drawn
// once into a texture, blended, and copied opaque while it stays the same. It is drawn
// anew when anything under the backdrop changes (a quad, a text, the view), so the
// picture is the one drawing it every frame would give; it waits a few steady frames
// first, until sprites drawn at a new size have their scaled copies.
void SdlDrawer::DrawSorted(Color background, float pixelsPerUnit, Vec2 center) {
  constexpr int kSteadyFrames = 4;
  const int cover = targets_ ? CoverIndex() : -1;
  std::size_t first = 0;
  if (cover >= 1) {
    if (SameUnder(cover, background, pixelsPerUnit, center)) {
      ++underSteady_;
    } else {
      KeepUnder(cover, background, pixelsPerUnit, center);
      underSteady_ = 0;
      underDrawn_ = false;
    }
    if (!underDrawn_ && underSteady_ >= kSteadyFrames) underDrawn_ = DrawUnder(cover, background, pixelsPerUnit, center);
    if (underDrawn_) {
      SDL_SetTextureBlendMode(underTexture_, SDL_BLENDMODE_NONE);
      SDL_RenderCopy(renderer_, underTexture_, nullptr, nullptr);
      first = static_cast<std::size_t>(cover) + 1;
    }
  } else if (!under_.quads.empty()) {
    under_.quads.clear();  // lets go of its sprites
    underDrawn_ = false;
  }
  for (std::size_t k = first; k < drawOrder_.size(); ++k) DrawQuad(quads_[drawOrder_[k]], pixelsPerUnit, center);
}

bool SdlDrawer::DrawUnder(int cover, Color background, float pixelsPerUnit, Vec2 center) {
  if (!underTexture_) {
    SDL_RendererInfo info{};
    const Uint32 format = SDL_GetRendererInfo(renderer_, &info) == 0 && info.num_texture_formats > 0
                              ? info.texture_formats[0]
                              : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
    underTexture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, width_, height_);
    if (!underTexture_) {
      targets_ = false;  // the frame is then drawn whole, every time
      return false;
    }
  }
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  if (SDL_SetRenderTarget(renderer_, underTexture_) != 0) return false;
  const SDL_Color clear = ToSdl(background);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
  SDL_RenderClear(renderer_);
  for (int k = 0; k <= cover; ++k) DrawQuad(quads_[drawOrder_[static_cast<std::size_t>(k)]], pixelsPerUnit, center);
  SDL_SetRenderTarget(renderer_, target);
  return true;
}

void SdlDrawer::DrawRecorded(const RecordedFrame& frame) {
  Begin(frame.background);
  for (const engine::DrawQuad& q : frame.quads) DrawQuad(q, frame.pixelsPerUnit, frame.center);
  End(false);
  Present();
}

void SdlDrawer::DrawQuad(const engine::DrawQuad& q, float pixelsPerUnit, Vec2 cameraCenter) {
  if (q.color.a <= 0) return;
  if (q.points) {
    DrawLines(q);
    return;
  }
  Placed at = Place(q, pixelsPerUnit, cameraCenter);
  SDL_Texture* texture = nullptr;
  if (q.text) {
    int tw = 0, th = 0;
    texture = TextTexture(*q.text, q.fontPixels > 0 ? q.fontPixels : q.text->fontSize, &tw, &th);
    if (!texture) return;
    at.w = static_cast<float>(tw);
    at.h = static_cast<float>(th);
  } else if (q.sprite) {
    texture = q.sprite->impl().Texture(renderer_, rendererId_, smooth_);
  }
  Copy copy{texture, q.source, (q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (q.flipY ? SDL_FLIP_VERTICAL : 0)};
  UseMirroredTexture(q, copy);
  if (!OnFrame(at)) return;
  if (!copy.texture) {
    FillQuad(q, at);
    return;
  }
  CopyQuad(q, at, copy);
}

SdlDrawer::Placed SdlDrawer::Place(const engine::DrawQuad& q, float pixelsPerUnit, Vec2 cameraCenter) const {
  if (q.screen)
    return {{q.anchor.x * static_cast<float>(width_) + q.center.x,
             static_cast<float>(height_) - (q.anchor.y * static_cast<float>(height_) + q.center.y)},
            q.size.x,
            q.size.y};
  return {{static_cast<float>(width_) / 2 + (q.center.x - cameraCenter.x) * pixelsPerUnit,
           static_cast<float>(height_) / 2 - (q.center.y - cameraCenter.y) * pixelsPerUnit},
          q.size.x * pixelsPerUnit,
          q.size.y * pixelsPerUnit};
}

// An upright mirrored sprite is copied from a mirrored texture made once: SDL's turned
// copy, which mirroring would need, makes and frees a surface on every call.
void SdlDrawer::UseMirroredTexture(const engine::DrawQuad& q, Copy& copy) {
  copy.mirror = copy.mirroring;
  if (!copy.mirror || q.rotation != 0 || !q.sprite || q.text) return;
  SDL_Texture* mirrored = q.sprite->impl().Texture(renderer_, rendererId_, smooth_, copy.mirroring);
  if (!mirrored) return;
  copy.texture = mirrored;
  if (copy.source.w > 0 && copy.source.h > 0) {
    if (q.flipX) copy.source.x = q.sprite->width() - copy.source.x - copy.source.w;
    if (q.flipY) copy.source.y = q.sprite->height() - copy.source.y - copy.source.h;
  }
  copy.mirror = 0;
}

bool SdlDrawer::OnFrame(const Placed& at) const {
  // Not a number or beyond float's range: nothing sensible to draw.
  if (!(at.w > 0 && at.h > 0) || !std::isfinite(at.w) || !std::isfinite(at.h)) return false;
  // Whatever the rotation, the quad lies within this distance of its centre.
  const float reach = 0.5f * (at.w + at.h);
  return !(at.c.x + reach < 0 || at.c.x - reach > static_cast<float>(width_) || at.c.y + reach < 0 ||
           at.c.y - reach > static_cast<float>(height_));
}

// Plain fills and copies where they do: the software renderer's triangles and turned
// copies cost many times more per pixel.
void SdlDrawer::FillQuad(const engine::DrawQuad& q, const Placed& at) {
  const SDL_Color col = ToSdl(q.color);
  // Opaque fills skip blending, which the software renderer does pixel by pixel.
  SDL_SetRenderDrawBlendMode(renderer_, col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (q.shape == engine::DrawQuad::Shape::Rect && q.rotation == 0) {
    const SDL_FRect dst{at.c.x - at.w / 2, at.c.y - at.h / 2, at.w, at.h};
    SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
    SDL_RenderFillRectF(renderer_, &dst);
  } else {
    FillShape(q, at.c, at.w, at.h, q.rotation);
  }
}

void SdlDrawer::CopyQuad(const engine::DrawQuad& q, const Placed& at, const Copy& copy) {
  const SDL_Color col = ToSdl(q.color);
  // A text is copied texel for texel onto whole pixels: at a half-pixel place (the centre of
  // an odd width) each screen pixel samples a texel edge, and the renderer's rounding then
  // doubles some glyph columns and drops others (stray pixels, uneven strokes).
  const SDL_FRect dst = q.text && q.rotation == 0
                            ? SDL_FRect{std::round(at.c.x - at.w / 2), std::round(at.c.y - at.h / 2), at.w, at.h}
                            : SDL_FRect{at.c.x - at.w / 2, at.c.y - at.h / 2, at.w, at.h};
  SDL_Texture* texture = copy.texture;
  SDL_SetTextureColorMod(texture, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(texture, col.a);
  const SDL_Rect sourceRect{copy.source.x, copy.source.y, copy.source.w, copy.source.h};
  const SDL_Rect* src = copy.source.w > 0 && copy.source.h > 0 ? &sourceRect : nullptr;
  const bool upright = q.rotation == 0 && !copy.mirror;
  if (q.opaque && col.a == 255 && upright) {
    // Blending costs the software renderer per pixel and changes nothing here.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopyF(renderer_, texture, src, &dst);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return;
  }
  if (!upright) {
    // SDL turns clockwise on a y-down screen; our degrees turn counter-clockwise.
    SDL_RenderCopyExF(renderer_, texture, src, &dst, -static_cast<double>(q.rotation), nullptr,
                      static_cast<SDL_RendererFlip>(copy.mirror));
    return;
  }
  if (!smooth_ && !src && q.sprite && !q.text && CopyScaledOnce(q, dst, col, copy.mirroring)) return;
  SDL_RenderCopyF(renderer_, texture, src, &dst);
}

// The software renderer scales and blends pixel by pixel on every copy, several times
// slower than a plain copy: a sprite that keeps its size is scaled once.
bool SdlDrawer::CopyScaledOnce(const engine::DrawQuad& q, const SDL_FRect& dst, SDL_Color col, int mirroring) {
  const int pw = static_cast<int>(std::lround(dst.w)), ph = static_cast<int>(std::lround(dst.h));
  if (pw == q.sprite->width() && ph == q.sprite->height()) return false;
  SDL_Texture* scaled = q.sprite->impl().ScaledTexture(renderer_, rendererId_, pw, ph, frameNumber_, mirroring);
  if (!scaled) return false;
  SDL_SetTextureColorMod(scaled, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(scaled, col.a);
  const SDL_FRect at{std::round(dst.x), std::round(dst.y), static_cast<float>(pw), static_cast<float>(ph)};
  SDL_RenderCopyF(renderer_, scaled, nullptr, &at);
  return true;
}

void SdlDrawer::DrawLines(const engine::DrawQuad& q) {
  if (q.pointCount < 2) return;
  const SDL_Color col = ToSdl(q.color);
  SDL_SetRenderDrawBlendMode(renderer_, col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
  const float ax = q.anchor.x * static_cast<float>(width_);
  const float ay = static_cast<float>(height_) - q.anchor.y * static_cast<float>(height_);
  // Thicker lines are drawn as parallel strokes a pixel apart, straddling the path,
  // side by side for a path that runs mostly up or down.
  const int strokes = std::clamp(static_cast<int>(std::lround(q.thickness)), 1, 8);
  const Vec2 span = q.points[q.pointCount - 1] - q.points[0];
  const bool upright = std::abs(span.y) > std::abs(span.x);
  for (int s = 0; s < strokes; ++s) {
    const float shift = static_cast<float>(s) - static_cast<float>(strokes - 1) / 2;
    const float sx = upright ? shift : 0, sy = upright ? 0 : shift;
    linePoints_.clear();
    for (int i = 0; i < q.pointCount; ++i)
      linePoints_.push_back(SDL_FPoint{ax + q.points[i].x + sx, ay - q.points[i].y + sy});
    SDL_RenderDrawLinesF(renderer_, linePoints_.data(), static_cast<int>(linePoints_.size()));
  }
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

SDL_Texture* SdlDrawer::TextTexture(const Text& text, int size, int* w, int* h) {
  TextEntry& e = texts_[&text];
  e.lastUsed = frameNumber_;
  Font* font = text.ResolvedFont();
  if (!font) return nullptr;
  // Lines line up on the side the text hangs from.
  const float column = Text::AnchorPoint(text.anchor).x;
  const int align = column == 0 ? TTF_WRAPPED_ALIGN_LEFT : column == 1 ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_CENTER;
  if (!e.texture || e.text != text.text || e.size != size || e.font != font || e.align != align) {
    if (e.texture) SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
    e.text = text.text;
    e.size = size;
    e.font = font;
    e.align = align;
    if (TTF_Font* face = font->impl().Face(size)) {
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
  if (!showsWindow_) {
    // Nobody sees a headless window.
    SDL_RenderFlush(renderer_);
    return;
  }
  if (viaFrame_) {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);  // the bars beside or above the frame
    SDL_RenderClear(renderer_);
    const SDL_Rect dst = FrameOnWindow();
    SDL_RenderCopy(renderer_, frame_, nullptr, &dst);
  }
  SDL_RenderPresent(renderer_);
}

bool SdlDrawer::SaveScreenshot(const std::string& path) {
  if (!drawn_) {
    Log("Screenshot not saved: no frame has been drawn yet");
    return false;
  }
  // Only into a folder that exists: a mistyped path must not leave folders behind.
  const std::filesystem::path folder = FilePath(path).parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    Log("Screenshot not saved to " + path + ": the folder " + PathText(folder) + " does not exist");
    return false;
  }
  if (!showsWindow_) {
    if (!ReadFrame(kept_)) return false;
  } else if (kept_.empty()) {
    Log("Screenshot not saved: the frame shown was not kept for a screenshot");
    return false;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(kept_.data(), width_, height_, 32, width_ * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    Log("Screenshot not saved: " + std::string(SDL_GetError()));
    return false;
  }
  // Written aside and renamed, so whoever waits for the file never reads half of it. The
  // rename replaces an older screenshot on every system (std::rename does not on Windows).
  const std::string temp = path + ".tmp";
  const bool saved = IMG_SavePNG(surface, temp.c_str()) == 0;
  SDL_FreeSurface(surface);
  if (saved) std::filesystem::rename(FilePath(temp), FilePath(path), ec);
  if (!saved || ec) {
    Log("Screenshot not saved to " + path + ": " + (saved ? "cannot rename: " + ec.message() : IMG_GetError()));
    std::filesystem::remove(FilePath(temp), ec);
    return false;
  }
  return true;
}

}  // namespace engine
