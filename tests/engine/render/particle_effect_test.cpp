/*
 * Steps a particle effect through frames of fixed length and checks when it counts as playing,
 * when as alive, and how its seed decides where particles appear. The fixture's engine advances
 * 0.1 s a frame, so the tests count frames instead of waiting.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/render/particle_effect.h"

#include "support/bare_engine.h"

namespace engine {
namespace {

class ParticleEffectTest : public testing_support::BareEngineTest {
 protected:
  ParticleEffectTest() : BareEngineTest(0.1) {}

  ParticleEffect& Effect() {
    GameObject& o = engine_.scene().CreateObject("Poof");
    auto& fx = o.AddComponent<ParticleEffect>();
    fx.duration = 0.3f;
    fx.burst = 5;
    // Equal ends leave no spread, so the whole burst dies together; outliving the 0.3 s duration
    // leaves a span that is alive but no longer playing.
    fx.lifetime = {0.5f, 0.5f};
    return fx;
  }
};

TEST_F(ParticleEffectTest, AOneShotEffectFinishesThenStaysAliveUntilItsParticlesAreGone) {
  ParticleEffect& fx = Effect();
  engine_.Frame(0);
  EXPECT_FALSE(fx.IsAlive());
  fx.Play();
  EXPECT_TRUE(fx.IsPlaying());
  EXPECT_EQ(fx.ParticleCount(), 5u);
  for (int i = 0; i < 3; ++i) engine_.Frame(0);  // 0.3 s: emission over
  EXPECT_FALSE(fx.IsPlaying());
  EXPECT_TRUE(fx.IsAlive());
  engine_.Frame(0);
  EXPECT_TRUE(fx.IsAlive());  // 0.4 s: particles still out
  engine_.Frame(0);
  EXPECT_FALSE(fx.IsAlive());  // 0.5 s: every particle has lived its life
  EXPECT_EQ(fx.ParticleCount(), 0u);
}

TEST_F(ParticleEffectTest, LoopingEmitsUntilStoppedAndClearEmptiesAtOnce) {
  ParticleEffect& fx = Effect();
  fx.looping = true;
  fx.rate = 20;
  fx.maxParticles = 1000;
  fx.Play();
  // One second outlasts the first burst; the rate alone keeps about 20 × 0.5 = 10 particles out,
  // far below the cap.
  for (int i = 0; i < 10; ++i) engine_.Frame(0);
  EXPECT_TRUE(fx.IsPlaying());
  EXPECT_GT(fx.ParticleCount(), 5u);
  fx.Stop();
  EXPECT_FALSE(fx.IsPlaying());
  EXPECT_TRUE(fx.IsAlive());
  fx.Clear();
  EXPECT_FALSE(fx.IsAlive());
}

TEST_F(ParticleEffectTest, SameSeedDrawsTheSameParticles) {
  auto quads = [&](int seed) {
    // A new engine for each call, so equal runs can't come from shared state.
    const auto owned = testing_support::BareEngine(0.1);
    Engine& engine = *owned;
    auto& fx = engine.scene().CreateObject("Poof").AddComponent<ParticleEffect>();
    fx.seed = seed;
    fx.Wake();
    fx.burst = 8;
    fx.Play();
    engine.Frame(0);
    engine.Frame(0);
    std::vector<DrawQuad> out;
    fx.CollectQuads(out);
    std::vector<float> xs;
    for (auto& q : out) xs.push_back(q.center.x);
    return xs;
  };
  EXPECT_EQ(quads(3), quads(3));
  EXPECT_NE(quads(3), quads(4));
}

}  // namespace
}  // namespace engine
