// What a frame walks and draws: the kept lists of components in scene order, the
// device pass before the updates, and the frames that are drawn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/physics/trigger_area.h"
#include "engine/platform/null_platform.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"

namespace {

struct FrameWork : ::testing::Test {
  FrameWork() {
    engine::SetLogToStderr(false);
    auto p = std::make_unique<engine::NullPlatform>();
    platform = p.get();
    engine::EngineConfig c;
    c.fixedFrameLength = 1.0 / 60;
    eng = std::make_unique<engine::Engine>(c, std::move(p), nullptr);
  }
  ~FrameWork() override { engine::SetLogToStderr(true); }
  engine::NullPlatform* platform = nullptr;
  std::unique_ptr<engine::Engine> eng;
};

template <typename T>
std::vector<std::string> Owners(const T& list) {
  std::vector<std::string> names;
  for (const auto* c : list) names.push_back(c->gameObject().name());
  return names;
}

TEST_F(FrameWork, KeptListsFollowSceneOrderAndLoseWhatIsSwept) {
  engine::Scene& scene = eng->scene();
  auto& a = scene.CreateObject("a");
  auto& b = scene.CreateObject("b");
  b.AddComponent<engine::TriggerArea>();
  b.AddComponent<engine::SpriteRenderer>();
  // Added later to the older object: it still comes first, as a scan of the scene would find it.
  auto& late = a.AddComponent<engine::TriggerArea>();
  a.AddComponent<engine::Camera>();
  auto& c = scene.CreateObject("c", &a);
  c.AddComponent<engine::SpriteRenderer>();
  c.AddComponent<engine::AudioSource>();
  EXPECT_THAT(Owners(scene.kept().triggerAreas), ::testing::ElementsAre("a", "b"));
  EXPECT_THAT(Owners(scene.kept().drawables), ::testing::ElementsAre("b", "c"));
  EXPECT_THAT(Owners(scene.kept().cameras), ::testing::ElementsAre("a"));
  EXPECT_THAT(Owners(scene.kept().audioSources), ::testing::ElementsAre("c"));

  // Destroyed: skipped at once by the walkers (they check), gone after the frame's sweep.
  scene.Destroy(late);
  scene.Destroy(c);
  eng->Frame(0);
  EXPECT_THAT(Owners(scene.kept().triggerAreas), ::testing::ElementsAre("b"));
  EXPECT_THAT(Owners(scene.kept().drawables), ::testing::ElementsAre("b"));
  EXPECT_TRUE(scene.kept().audioSources.empty());
  EXPECT_THAT(Owners(scene.kept().cameras), ::testing::ElementsAre("a"));
}

// Outside input is taken in before any update of the frame, so what it decides is acted on
// (moved, drawn) in that same frame.
TEST_F(FrameWork, TheEarlyPassRunsBeforeEveryUpdate) {
  std::vector<std::string> calls;
  struct Step : engine::Component {
    std::vector<std::string>* calls;
    std::string tag;
    Step(std::vector<std::string>* c, std::string t, bool early) : calls(c), tag(std::move(t)) {
      if (early) TakeEarlyUpdates();
    }
    void EarlyUpdate() override { calls->push_back(tag + ".Early"); }
    void Update() override { calls->push_back(tag + ".Update"); }
  };
  eng->scene().CreateObject("first").AddComponent<Step>(&calls, "first", true);
  eng->scene().CreateObject("plain").AddComponent<Step>(&calls, "plain", false);
  eng->scene().CreateObject("pump").AddComponent<Step>(&calls, "pump", true);
  eng->Frame(0);
  EXPECT_THAT(calls, ::testing::ElementsAre("first.Early", "pump.Early", "first.Update", "plain.Update", "pump.Update"))
      << "only those that take early updates get them, in scene order, before every update";
}

TEST_F(FrameWork, OnlyTheFramesAskedForAreDrawnWhenNotEveryFrameIs) {
  eng->scene().CreateObject("Camera").AddComponent<engine::Camera>();
  for (int i = 0; i < 3; ++i) eng->Frame(0);
  EXPECT_EQ(platform->rendered, 3) << "every frame, by default (a window)";

  eng->drawEveryFrame = false;
  for (int i = 0; i < 5; ++i) eng->Frame(0);
  EXPECT_EQ(platform->rendered, 3);
  eng->DrawThisFrame();  // between frames: the next one
  eng->Frame(0);
  eng->Frame(0);
  EXPECT_EQ(platform->rendered, 4) << "once, for the frame it was asked for";

  // The frame that quits is drawn when the last frame is wanted (a screenshot at the end).
  eng->drawFinalFrame = true;
  eng->Quit();
  eng->Frame(0);
  EXPECT_EQ(platform->rendered, 5);
}

}  // namespace
