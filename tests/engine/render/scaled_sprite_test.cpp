// A sprite that keeps its size is scaled once for the software renderer: the picture
// stays where it was, and a size that changes every frame still draws right.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/platform/sdl_platform.h"
#include "engine/render/camera.h"
#include "engine/engine_components.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace fs = std::filesystem;

namespace {

// Reads the last frame back: (r, g, b) by pixel.
class Frames {
 public:
  Frames() {
    engine::SdlPlatformOptions options;
    options.headless = true;
    options.width = 320;
    options.height = 180;
    options.fixedFrameLength = 1.0 / 60;
    engine::EngineConfig config;
    config.fixedFrameLength = 1.0 / 60;
    auto registry = std::make_shared<engine::Registry>();
    engine::RegisterEngineComponents(*registry);
    engine = std::make_unique<engine::Engine>(config, engine::CreateSdlPlatform(options), registry);
    engine->scene().CreateObject("Camera").AddComponent<engine::Camera>().backgroundColor = {0, 0, 0, 1};
    path_ = fs::temp_directory_path() / ("chomp-scaled-" + std::to_string(::getpid()) + ".png");
  }
  ~Frames() {
    if (image_) SDL_FreeSurface(image_);
    fs::remove(path_);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Frame(0);
    if (image_) SDL_FreeSurface(image_);
    image_ = nullptr;
    ASSERT_TRUE(engine->platform().SaveScreenshot(path_.string()));
    SDL_Surface* loaded = IMG_Load(path_.string().c_str());
    ASSERT_NE(loaded, nullptr);
    image_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
  }
  std::vector<int> At(int x, int y) const {
    const auto* p = static_cast<const std::uint8_t*>(image_->pixels) + y * image_->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<engine::Engine> engine;

 private:
  fs::path path_;
  SDL_Surface* image_ = nullptr;
};

// 8×8: red on the left half, blue on the right.
std::shared_ptr<engine::Sprite> HalfAndHalf() {
  std::vector<std::uint8_t> px(8 * 8 * 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      std::uint8_t* p = &px[static_cast<std::size_t>((y * 8 + x) * 4)];
      p[0] = x < 4 ? 255 : 0;
      p[2] = x < 4 ? 0 : 255;
      p[3] = 255;
    }
  return engine::Sprite::FromPixels(8, 8, px, "halves");
}

// 12 pixels a unit: a 2-unit sprite centred on (1, 0) covers pixels 160..183 × 78..101.
TEST(ScaledSpriteTest, ASteadySizeDrawsTheSamePictureOnceScaled) {
  Frames f;
  auto& o = f.engine->scene().CreateObject("Sprite");
  o.localPosition = {1, 0, 0};
  auto& r = o.AddComponent<engine::SpriteRenderer>();
  r.sprite.data = HalfAndHalf();
  r.size = {2, 2};
  r.color = {1, 1, 1, 1};
  for (int frames : {1, 5}) {  // the first frame scales on the copy, later ones use the scaled copy
    f.Step(frames);
    EXPECT_EQ(f.At(162, 90), (std::vector<int>{255, 0, 0})) << frames;
    EXPECT_EQ(f.At(182, 90), (std::vector<int>{0, 0, 255})) << frames;
    EXPECT_EQ(f.At(157, 90), (std::vector<int>{0, 0, 0})) << frames;   // left of it
    EXPECT_EQ(f.At(186, 90), (std::vector<int>{0, 0, 0})) << frames;   // right of it
    EXPECT_EQ(f.At(170, 76), (std::vector<int>{0, 0, 0})) << frames;   // above
    EXPECT_EQ(f.At(170, 104), (std::vector<int>{0, 0, 0})) << frames;  // below
  }
  // The tint still applies to the scaled copy.
  r.color = {0, 1, 1, 1};
  f.Step();
  EXPECT_EQ(f.At(162, 90), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(f.At(182, 90), (std::vector<int>{0, 0, 255}));

  // A size that changes every frame keeps being drawn at its size of the moment.
  r.color = {1, 1, 1, 1};
  for (int i = 0; i < 6; ++i) {
    o.localScale = {1.0f + 0.25f * static_cast<float>(i % 2), 1, 1};
    f.Step();
  }
  // Last frame: 2.5 units wide, from x = -0.25 to 2.25: pixels 157 to 186.
  EXPECT_EQ(f.At(159, 90), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(f.At(185, 90), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(f.At(190, 90), (std::vector<int>{0, 0, 0}));
}

}  // namespace
