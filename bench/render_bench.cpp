// Headless frames through the SDL platform's software renderer, 1280×720.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/platform/sdl_platform.h"
#include "engine/render/camera.h"
#include "engine/engine_components.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "support/headless_engine.h"

namespace {

std::unique_ptr<engine::Engine> MakeEngine() {
  engine::SetLogEnabled(false);
  auto e = bench_support::MakeHeadlessEngine(bench_support::Components::EngineOnly);
  engine::SetLogEnabled(true);
  e->scene().CreateObject("Camera").AddComponent<engine::Camera>();
  return e;
}

// A 64×64 disc with soft colours and transparent corners, like a creature's part.
std::shared_ptr<engine::Sprite> Disc() {
  std::vector<std::uint8_t> px(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* p = &px[static_cast<std::size_t>(y * 64 + x) * 4];
      const int dx = x - 32, dy = y - 32;
      p[0] = 255;
      p[1] = static_cast<std::uint8_t>(x * 4);
      p[2] = static_cast<std::uint8_t>(y * 4);
      p[3] = dx * dx + dy * dy < 900 ? 255 : 0;
    }
  return engine::Sprite::FromPixels(64, 64, px, "disc");
}

// range(0): sprites; range(1): 1 turned, 0 upright; range(2): 1 drawn at the texture's own size.
void BM_SpriteFrame(benchmark::State& state) {
  auto e = MakeEngine();
  const auto disc = Disc();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto& o = e->scene().CreateObject("S" + std::to_string(i));
    o.localPosition = {-12.0f + static_cast<float>(i % 10) * 2.6f, -5.0f + static_cast<float>(i / 10) * 1.2f, 0};
    o.localRotation = state.range(1) ? static_cast<float>(i) * 17.0f : 0.0f;
    auto& r = o.AddComponent<engine::SpriteRenderer>();
    r.sprite.data = disc;
    // 48 pixels a unit: 64 pixels is 4/3 units.
    r.size = state.range(2) ? engine::Vec2{4.0f / 3, 4.0f / 3} : engine::Vec2{1.2f, 1.2f};
  }
  for (auto _ : state) e->Frame(0);
}
BENCHMARK(BM_SpriteFrame)->Args({0, 0, 0})->Args({100, 0, 1})->Args({100, 0, 0})->Args({100, 1, 0})->Unit(benchmark::kMillisecond);

// An unchanged text costs only its copy; a text that changes every frame is rendered anew.
void BM_TextFrame(benchmark::State& state) {
  auto e = MakeEngine();
  auto& t = e->scene().CreateObject("Score").AddComponent<engine::Text>();
  t.text = "Score 0";
  long n = 0;
  for (auto _ : state) {
    if (state.range(0)) t.text = "Score " + std::to_string(++n);
    e->Frame(0);
  }
}
BENCHMARK(BM_TextFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
