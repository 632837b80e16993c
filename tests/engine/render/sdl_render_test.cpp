// Drawing through the SDL platform, headless: what lands on which pixel.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "engine/platform/sdl_platform.h"
#include "engine/render/camera.h"
#include "engine/render/particle_effect.h"
#include "engine/engine_components.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/settings/json_settings.h"
#include "support/portable.h"

namespace fs = std::filesystem;

namespace {

struct Rgba {
  int r, g, b, a;
};

// A decoded PNG, read back pixel by pixel.
class Image {
 public:
  explicit Image(const std::string& path) {
    if (SDL_Surface* loaded = IMG_Load(path.c_str())) {
      surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Image() { SDL_FreeSurface(surface_); }
  explicit operator bool() const { return surface_ != nullptr; }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  Rgba At(int x, int y) const {
    const auto* p = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

::testing::AssertionResult Near(Rgba got, Rgba want, int tolerance = 3) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << "), want ("
                                       << want.r << "," << want.g << "," << want.b << ")";
}

// 320×180 frame, camera at the origin showing 15 units from bottom to top: 12 pixels a unit,
// so world (x, y) is pixel (160 + 12x, 90 - 12y).
class SdlRenderTest : public ::testing::Test {
 protected:
  SdlRenderTest() {
    engine::SdlPlatformOptions options;
    options.headless = true;
    options.width = 320;
    options.height = 180;
    options.fixedFrameLength = 1.0 / 60;
    engine::EngineConfig config;
    config.assetRoot = CHOMP_ASSET_DIR;
    config.fixedFrameLength = 1.0 / 60;
    auto registry = std::make_shared<engine::Registry>();
    engine::RegisterEngineComponents(*registry);
    engine_ = std::make_unique<engine::Engine>(config, engine::CreateSdlPlatform(options), registry);

    dir_ = folder_.path();
    fs::create_directories(dir_ / "shots");  // screenshots go only into folders that exist

    auto& camera = scene().CreateObject("Camera").AddComponent<engine::Camera>();
    camera.backgroundColor = {0, 0, 0, 1};
  }

  engine::Scene& scene() { return engine_->scene(); }

  engine::SpriteRenderer& Quad(const std::string& name, engine::Vec2 at, engine::Color color, int order = 0,
                               engine::Vec2 size = {2, 2}) {
    auto& o = scene().CreateObject(name);
    o.localPosition = {at.x, at.y, 0};
    auto& r = o.AddComponent<engine::SpriteRenderer>();
    r.color = color;
    r.order = order;
    r.size = size;
    return r;
  }

  // One frame, then the screenshot taken after it was presented.
  std::string Shot() {
    engine_->Frame(0);
    const std::string path = (dir_ / "shots" / "frame.png").string();
    EXPECT_TRUE(engine_->platform().SaveScreenshot(path));
    return path;
  }

  std::unique_ptr<engine::Engine> engine_;
  testing_support::TempFolder folder_{"render"};
  fs::path dir_;
};

TEST_F(SdlRenderTest, QuadsLandWhereTheCameraSeesThemInOrder) {
  Quad("Red", {-4, 0}, {1, 0, 0, 1});
  // Blue comes later in the scene but has the lower order: green covers it.
  Quad("Green", {0, 0}, {0, 1, 0, 1}, 1);
  Quad("Blue", {0, 0}, {0, 0, 1, 1}, 0);
  // Same order: the later one is on top.
  Quad("Under", {4, 4}, {1, 0, 0, 1}, 2);
  Quad("Over", {4, 4}, {1, 1, 1, 1}, 2);
  Quad("Hidden", {-4, -4}, {1, 1, 1, 1}).gameObject().SetActive(false);
  Quad("Off", {4, -4}, {1, 1, 1, 1}).enabled = false;
  Quad("Glass", {-10, 4}, {1, 1, 1, 0.5f});
  auto& circle = Quad("Circle", {10, -4}, {1, 1, 0, 1});
  circle.shape = engine::DrawQuad::Shape::Circle;
  scene().Find("Camera")->localPosition = {0, 0, -10};  // the camera's z does not matter

  Image img(Shot());
  ASSERT_TRUE(img);
  ASSERT_EQ(img.width(), 320);
  ASSERT_EQ(img.height(), 180);
  EXPECT_TRUE(Near(img.At(112, 90), {255, 0, 0, 255}));   // (-4, 0)
  EXPECT_TRUE(Near(img.At(98, 90), {0, 0, 0, 255}));      // just left of it: background
  EXPECT_TRUE(Near(img.At(160, 90), {0, 255, 0, 255}));   // order beats scene order
  EXPECT_TRUE(Near(img.At(208, 42), {255, 255, 255, 255}));  // (4, 4): later wins a tie
  EXPECT_TRUE(Near(img.At(112, 138), {0, 0, 0, 255}));    // hidden object
  EXPECT_TRUE(Near(img.At(208, 138), {0, 0, 0, 255}));    // disabled renderer
  EXPECT_TRUE(Near(img.At(40, 42), {128, 128, 128, 255}, 4));  // half-transparent white on black
  EXPECT_TRUE(Near(img.At(280, 138), {255, 255, 0, 255}));  // circle centre
  EXPECT_TRUE(Near(img.At(268, 127), {0, 0, 0, 255}));      // corner of its box stays empty

  // Moving the camera moves the view: the red quad is now at the centre.
  scene().Find("Camera")->localPosition = {-4, 0, 0};
  Image moved(Shot());
  EXPECT_TRUE(Near(moved.At(160, 90), {255, 0, 0, 255}));
}

// A page's backdrop: a translucent fill over the whole frame, above the scene.
struct Backdrop : engine::Drawable {
  void CollectQuads(std::vector<engine::DrawQuad>& out) const override {
    engine::DrawQuad q;
    q.screen = true;
    q.anchor = {0.5f, 0.5f};
    q.size = {400, 300};
    q.color = {0.05f, 0.1f, 0.16f, 0.72f};
    q.order = 100;
    out.push_back(q);
  }
};

TEST_F(SdlRenderTest, AScenePausedUnderAPageLooksTheSameFromItsCopyAndFollowsItsChanges) {
  Quad("Red", {-4, 0}, {1, 0, 0, 1});
  Quad("Glass", {0, 2}, {0, 1, 0, 0.5f}, 1);
  auto& creature = Quad("Creature", {6, 0}, {1, 1, 1, 1}, 2);
  creature.sprite.data = engine_->assets().Load<engine::Sprite>("sprites/world/brown_cap_0.png");
  creature.flipX = true;
  scene().CreateObject("Page").AddComponent<Backdrop>();
  auto pixels = [](const std::string& path) {
    Image img(path);
    std::vector<int> all;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const Rgba p = img.At(x, y);
        all.insert(all.end(), {p.r, p.g, p.b});
      }
    return all;
  };
  // Drawn whole while its sprites settle at their size, then from the copy.
  for (int i = 0; i < 2; ++i) engine_->Frame(0);
  const std::vector<int> drawn = pixels(Shot());
  for (int i = 0; i < 8; ++i) engine_->Frame(0);
  const std::vector<int> copied = pixels(Shot());
  ASSERT_EQ(copied.size(), drawn.size());
  int differ = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) differ += copied[i] != drawn[i];
  EXPECT_EQ(differ, 0);

  creature.gameObject().localPosition = {-8, 4, 0};
  const std::vector<int> moved = pixels(Shot());
  EXPECT_NE(moved, drawn) << "the creature moved under the page";
  for (int i = 0; i < 10; ++i) engine_->Frame(0);
  EXPECT_EQ(pixels(Shot()), moved);
}

TEST_F(SdlRenderTest, SpritesAreTintedTurnedAndMirrored) {
  // Two pixels: red on the left, blue on the right.
  const auto sprite = engine::Sprite::FromPixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255}, "pair");
  auto place = [&](const std::string& name, engine::Vec2 at) -> engine::SpriteRenderer& {
    auto& r = Quad(name, at, {1, 1, 1, 1}, 0, {4, 2});
    r.sprite.data = sprite;
    return r;
  };
  place("Plain", {-8, 4});
  place("Mirrored", {0, 4}).flipX = true;
  place("Tinted", {8, 4}).color = {0, 1, 1, 1};  // red × cyan = black; blue stays
  place("Turned", {-8, -3}).gameObject().localRotation = 90;  // counter-clockwise: the right end goes up
  place("Negative", {8, -3}).gameObject().localScale = {-1, 1, 1};  // a negative scale mirrors too

  Image img(Shot());
  ASSERT_TRUE(img);
  // Plain at (-8, 4): pixels x 40..88, y 30..54.
  EXPECT_TRUE(Near(img.At(48, 42), {255, 0, 0, 255}, 8));
  EXPECT_TRUE(Near(img.At(80, 42), {0, 0, 255, 255}, 8));
  // Mirrored at (0, 4): x 136..184.
  EXPECT_TRUE(Near(img.At(144, 42), {0, 0, 255, 255}, 8));
  EXPECT_TRUE(Near(img.At(176, 42), {255, 0, 0, 255}, 8));
  // Tinted at (8, 4): x 232..280.
  EXPECT_TRUE(Near(img.At(240, 42), {0, 0, 0, 255}, 8));
  EXPECT_TRUE(Near(img.At(272, 42), {0, 0, 255, 255}, 8));
  // Turned at (-8, -3), centre pixel (64, 126): now 24 wide and 48 tall, blue on top.
  EXPECT_TRUE(Near(img.At(64, 108), {0, 0, 255, 255}, 8));
  EXPECT_TRUE(Near(img.At(64, 144), {255, 0, 0, 255}, 8));
  // Negative scale at (8, -3), centre pixel (256, 126).
  EXPECT_TRUE(Near(img.At(236, 126), {0, 0, 255, 255}, 8));
  EXPECT_TRUE(Near(img.At(276, 126), {255, 0, 0, 255}, 8));
}

TEST_F(SdlRenderTest, SpritesLoadFromPngWithAndWithoutAWindow) {
  Quad("Red", {0, 0}, {1, 0, 0, 1});
  const std::string shot = Shot();
  // The screenshot lies outside the assets folder, which refuses it.
  EXPECT_THROW(engine_->assets().Load<engine::Sprite>(shot), engine::InvalidOperationError);
  engine_->assets().SetRoot((dir_ / "shots").string());
  auto sprite = engine_->assets().Load<engine::Sprite>("frame.png");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->width(), 320);
  EXPECT_EQ(sprite->height(), 180);
  EXPECT_EQ(engine_->assets().Load<engine::Sprite>(shot), sprite);  // loaded once, by any name
  EXPECT_THROW(engine_->assets().Load<engine::Sprite>("sprites/missing.png"), engine::InvalidOperationError);

  // Tests of the game run on the null platform: sprites and text sizes work there too.
  engine::EngineConfig config;
  config.assetRoot = (dir_ / "shots").string();
  engine::Engine bare(config, std::make_unique<engine::NullPlatform>(), nullptr);
  EXPECT_EQ(bare.assets().Load<engine::Sprite>("frame.png")->width(), 320);
  bare.assets().SetRoot(CHOMP_ASSET_DIR);
  auto& text = bare.scene().CreateObject("Label").AddComponent<engine::Text>();
  text.text = "Connect";
  EXPECT_GT(text.PreferredWidth(), 50);
}

// The start of a PNG file: signature and a well-formed header chunk with the size it
// claims, and no pixels. A decoder believes the header and makes room for them all.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
  std::string chunk = "IHDR";
  for (std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((v >> shift) & 0xff);
  chunk += std::string("\x08\x06\0\0\0", 5);  // 8-bit RGBA
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char b : chunk) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xffffffffu;
  std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0d", 4) + chunk;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((crc >> shift) & 0xff);
  return bytes;
}

TEST_F(SdlRenderTest, ImagesLargerThanTheLimitAreRefusedFromTheirHeader) {
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"huge.png", PngHeader(20000, 20000), "(20000×20000 pixels; a sprite has at most 8192 on a side and 16777216 in all)"},
      {"wide.png", PngHeader(8193, 1), "(8193×1 pixels;"},
      {"square.png", PngHeader(4097, 4096), "(4097×4096 pixels;"},
      {"gif.png", "GIF89a\x20\x4e\x20\x4e", "(not a PNG image)"},
  };
  engine_->assets().SetRoot(dir_.string());
  for (const auto& c : cases) {
    std::ofstream(dir_ / c.name, std::ios::binary) << c.bytes;
    try {
      engine_->assets().Load<engine::Sprite>(c.name);
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const engine::InvalidOperationError& e) {
      EXPECT_NE(std::string(e.what()).find("Cannot load sprite: " + std::string(c.name) + " " + c.message),
                std::string::npos)
          << e.what();
    }
  }
}

TEST_F(SdlRenderTest, ADamagedOrCutImageFailsAtLoadWithItsName) {
  // Pixels are decoded when first drawn; what a damaged file fails on is checked at load.
  std::ifstream in(fs::path(CHOMP_ASSET_DIR) / "sprites/world/brown_cap_0.png", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 100u);
  std::string flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"flipped.png", flipped}, {"cut.png", good.substr(0, good.size() - 20)}, {"header.png", good.substr(0, 33)}};
  engine_->assets().SetRoot(dir_.string());
  std::ofstream(dir_ / "good.png", std::ios::binary) << good;
  const auto sprite = engine_->assets().Load<engine::Sprite>("good.png");
  EXPECT_GT(sprite->width(), 0);
  for (const auto& c : cases) {
    std::ofstream(dir_ / c.name, std::ios::binary) << c.bytes;
    try {
      engine_->assets().Load<engine::Sprite>(c.name);
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const engine::InvalidOperationError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot load sprite: " + std::string(c.name) + " (the image is damaged or cut short)");
    }
  }
}

TEST_F(SdlRenderTest, ParticlesOfAnEnormousSizeAreDrawnWithoutLeavingTheRangeOfAnInt) {
  for (float size : {3e9f, 1e30f, 1e38f}) {
    auto& fx = scene().CreateObject("Poof").AddComponent<engine::ParticleEffect>();
    fx.burst = 2;
    fx.startSize = fx.endSize = size;
    fx.startColor = fx.endColor = {0, 1, 0, 0.5f};
    fx.Play();
  }
  Quad("Red", {-4, 0}, {1, 0, 0, 1}, 5);
  Image img(Shot());
  ASSERT_TRUE(img);
  EXPECT_TRUE(Near(img.At(112, 90), {255, 0, 0, 255}, 8)) << "the frame is still drawn";
}

TEST_F(SdlRenderTest, SettingsComeFromTheSceneFile) {
  auto& o = scene().CreateObject("Thing");
  auto& r = o.AddComponent<engine::SpriteRenderer>();
  engine::ReadSettings(r, nlohmann::json::parse(R"({"color": [1, 0, 0, 0.5], "order": 3, "size": [2, 1],
                                                  "shape": "circle", "flipX": true})"),
                       "test", "", &engine_->assets(), nullptr);
  EXPECT_EQ(r.color, (engine::Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(r.order, 3);
  EXPECT_EQ(r.size, (engine::Vec2{2, 1}));
  EXPECT_EQ(r.shape, engine::DrawQuad::Shape::Circle);
  EXPECT_TRUE(r.flipX);

  auto& t = o.AddComponent<engine::Text>();
  engine::ReadSettings(t, nlohmann::json::parse(R"({"text": "Resume", "fontSize": 20, "anchor": "bottomRight",
                                                  "offset": [-5, 5], "font": "fonts/DejaVuSans.ttf"})"),
                       "test", "", &engine_->assets(), nullptr);
  EXPECT_EQ(t.anchor, engine::TextAnchor::BottomRight);
  EXPECT_EQ(t.offset, (engine::Vec2{-5, 5}));
  ASSERT_TRUE(t.font);

  auto& cam = *scene().Find("Camera")->GetComponent<engine::Camera>();
  engine::ReadSettings(cam, nlohmann::json::parse(R"({"orthographicSize": 5, "backgroundColor": [0, 0, 0, 1]})"),
                       "test", "", &engine_->assets(), nullptr);
  EXPECT_EQ(cam.orthographicSize, 5.0f);
  EXPECT_THROW(engine::ReadSettings(t, nlohmann::json::parse(R"({"anchor": "middle"})"), "test", "",
                                    &engine_->assets(), nullptr),
               engine::InvalidOperationError);
}

TEST_F(SdlRenderTest, TextHangsFromItsAnchorInItsColour) {
  auto& text = scene().CreateObject("Score").AddComponent<engine::Text>();
  text.text = "WWWW";
  text.fontSize = 40;
  text.anchor = engine::TextAnchor::TopLeft;
  text.offset = {10, -10};  // right and down from the corner
  text.color = {1, 0, 0, 1};

  const float width = text.PreferredWidth();
  EXPECT_GT(width, 80);
  EXPECT_LT(width, 200);
  text.text = "WWWWWWWW";
  EXPECT_NEAR(text.PreferredWidth(), 2 * width, 4);  // follows the text at once
  text.text = "WWWW\nW";
  EXPECT_NEAR(text.PreferredWidth(), width, 1);  // the widest line counts
  text.text = "WWWW";

  Image img(Shot());
  ASSERT_TRUE(img);
  int red = 0, stray = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) {
      const Rgba p = img.At(x, y);
      if (p.r < 40 && p.g < 40 && p.b < 40) continue;
      const bool inBox = x >= 10 && x < 10 + static_cast<int>(width) + 2 && y >= 10 && y < 10 + 50;
      if (inBox && p.g < 40 && p.b < 40) ++red;
      else ++stray;
    }
  EXPECT_GT(red, 200);
  EXPECT_EQ(stray, 0);

  // A fade changes only the tint; gone at alpha 0.
  text.color.a = 0;
  Image faded(Shot());
  for (int y = 10; y < 60; ++y)
    for (int x = 10; x < 10 + static_cast<int>(width); ++x) ASSERT_TRUE(Near(faded.At(x, y), {0, 0, 0, 255}));
}

TEST_F(SdlRenderTest, ScreenshotBeforeAnyFrameFails) {
  EXPECT_FALSE(engine_->platform().SaveScreenshot((dir_ / "none.png").string()));
  EXPECT_FALSE(fs::exists(dir_ / "none.png"));
}

TEST_F(SdlRenderTest, ScreenshotsGoOnlyIntoFoldersThatExist) {
  engine_->Frame(0);
  EXPECT_FALSE(engine_->platform().SaveScreenshot((dir_ / "typo" / "deeper" / "shot.png").string()));
  EXPECT_FALSE(fs::exists(dir_ / "typo"));
}

}  // namespace
