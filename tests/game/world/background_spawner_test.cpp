// The drifting scenery: the strip at start, speed and size by height, removal past the
// left end, spawning on the timer, pause and game over, the time scale, and spawners
// whose templates are missing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/template.h"
#include "game/world/prefab_spawner.h"
#include "game/world/tree_spawner.h"
#include "support/game_fixture.h"

namespace game {
namespace {

using testing_support::GameFixture;

// The JSON is handed over in memory, so the path is only a label. The z scale of 0.5 differs from
// x and y, which lets a test see that a spawner leaves it alone.
std::shared_ptr<engine::Template> Scenery(const std::string& name) {
  auto data = std::make_shared<const nlohmann::json>(nlohmann::json{{"name", name}, {"scale", {1, 1, 0.5}}});
  return std::make_shared<engine::Template>("templates/test/" + name + ".json", data);
}

class SpawnerTest : public ::testing::Test {
 protected:
  // Runs before each test body, so the shared source starts every test from the same seed,
  // whichever tests ran earlier.
  SpawnerTest() { SeededRandom::shared().Reseed(99); }

  // Call before game.Begin(): the strip is filled there, and the tests change the returned
  // spawner's settings first.
  PrefabSpawner& AddPrefabSpawner() {
    auto& s = game.eng->scene().CreateObject("Hills").AddComponent<PrefabSpawner>();
    s.prefabChoices = {PrefabChoice({"templates/test/hill.json", Scenery("Hill")}, 1.0f),
                       PrefabChoice({"templates/test/cloud.json", Scenery("Cloud")}, 3.0f)};
    return s;
  }
  TreeSpawner& AddTreeSpawner() {
    auto& s = game.eng->scene().CreateObject("Trees").AddComponent<TreeSpawner>();
    s.treePrefab = {"templates/test/tree.json", Scenery("Tree")};
    return s;
  }
  // at() throws for a missing object, so a spawner that made too few fails the test instead of
  // reading past the end.
  float X(const BackgroundSpawner& s, std::size_t i) const { return s.spawned().at(i)->Position().x; }

  GameFixture game;
};

TEST_F(SpawnerTest, PrefabDefaultsMakeLowerObjectsLargerAndFaster) {
  // Needs no scene or game object: speed and scale are computed from the height and the default
  // settings alone.
  PrefabSpawner s;
  struct Case {
    float y, speed, scale;
  };
  // The defaults blend between the two ends of the height range. 0.75 is midway between -2.5 and
  // 4, so speed is (-0.5 - 0.25) / 2 = -0.375 and scale (1 + 0.6) / 2 = 0.8. Heights of -9 and 9
  // lie outside the range and get the values of the nearer end.
  for (const Case c : {Case{-2.5f, -0.5f, 1.0f}, Case{4.0f, -0.25f, 0.6f}, Case{0.75f, -0.375f, 0.8f},
                       Case{-9.0f, -0.5f, 1.0f}, Case{9.0f, -0.25f, 0.6f}}) {
    EXPECT_FLOAT_EQ(s.SpeedAt(c.y), c.speed) << "at " << c.y;
    EXPECT_FLOAT_EQ(s.ScaleAt(c.y), c.scale) << "at " << c.y;
  }
  // Its range runs from 2 down to -2: every height is at or below 2, so weight 1.
  TreeSpawner t;
  for (const float y : {-2.0f, 0.0f, 1.9f, 2.0f}) {
    EXPECT_FLOAT_EQ(t.SpeedAt(y), -1.0f);
    EXPECT_FLOAT_EQ(t.ScaleAt(y), 0.8f);
  }
}

TEST_F(SpawnerTest, StartFillsTheWholeStripWithObjectsSizedByTheirHeight) {
  auto& hills = AddPrefabSpawner();
  auto& trees = AddTreeSpawner();
  game.Begin();
  struct Case {
    BackgroundSpawner* s;
    std::size_t count;
    float xDeath, xSpawn;
    float yLow, yHigh;  // the yRange, whichever way round the spawner has it
  };
  for (const Case c : {Case{&hills, 20, -15, 15, -2.5f, 4}, Case{&trees, 15, -10, 10, -2, 2}}) {
    ASSERT_EQ(c.s->spawned().size(), c.count);
    // Each pair starts the wrong way round, so the first object replaces all four values.
    float lowest = 1e9f, highest = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const auto& o : c.s->spawned()) {
      const engine::Vec3 p = o->Position();
      EXPECT_GE(p.x, c.xDeath);
      EXPECT_LE(p.x, c.xSpawn);
      EXPECT_GE(p.y, c.yLow);
      EXPECT_LE(p.y, c.yHigh);
      lowest = std::min(lowest, p.x);
      highest = std::max(highest, p.x);
      bottom = std::min(bottom, p.y);
      top = std::max(top, p.y);
      EXPECT_EQ(o->parent(), &c.s->gameObject());
      // The template's own x and y scales are 1, so the object's scale is exactly the factor for
      // its height.
      EXPECT_FLOAT_EQ(o->localScale.x, c.s->ScaleAt(p.y));
      EXPECT_FLOAT_EQ(o->localScale.y, c.s->ScaleAt(p.y));
      EXPECT_FLOAT_EQ(o->localScale.z, 0.5f);  // the template's own
    }
    // Half the strip is 15 of 30 units for the hills and 10 of 20 for the trees. Objects piled up
    // in one place would pass the range checks above but fail here.
    EXPECT_GT(highest - lowest, 0.5f * (c.xSpawn - c.xDeath)) << "spread over the strip";
    EXPECT_GT(top - bottom, 0.5f * (c.yHigh - c.yLow)) << "spread over the heights";
  }
}

TEST_F(SpawnerTest, ObjectsDriftLeftByTheirSpeedAndGoOncePastTheLeftEnd) {
  auto& trees = AddTreeSpawner();
  trees.numInitialTrees = 2;
  // A period of 100 s keeps the timer from adding a third object while the test counts them.
  trees.spawnPeriod = {100, 100};
  game.Begin();
  // Held through references that read empty once their object is gone.
  const engine::Ref<engine::GameObject> a = trees.spawned()[0], b = trees.spawned()[1];
  a->SetPosition({3, 0.5f, 0});
  b->SetPosition({-10, 0.5f, 0});  // exactly at xDeath: stays
  game.Step();
  // Trees drift at -1 unit per second, so one frame of 1/60 s takes 3 to about 2.983.
  EXPECT_FLOAT_EQ(a->Position().x, 3 - 1.0f / 60);
  // b has just moved to about -10.017 and is still listed, because the left end is checked before
  // the move. Checking afterwards would already have removed it.
  ASSERT_EQ(trees.spawned().size(), 2u);
  EXPECT_TRUE(b);
  game.Step();  // now left of it: removed in the next step
  game.Step();
  EXPECT_FALSE(b);
  ASSERT_EQ(trees.spawned().size(), 1u);

  // One destroyed by something else is dropped without a word.
  game.eng->scene().Destroy(*a);
  game.Step();
  EXPECT_TRUE(trees.spawned().empty());
  EXPECT_EQ(game.eng->ErrorCount(), 0);
}

TEST_F(SpawnerTest, TheTimerSpawnsAtTheRightEndAndStartsAfresh) {
  auto& hills = AddPrefabSpawner();
  // Without a starting strip, the first object to appear must be the timer's. Equal ends of the
  // period below take the chance out of its length.
  hills.numInitialPrefabs = 0;
  hills.spawnPeriod = {0.5f, 0.5f};
  game.Begin();
  // Begin() has already run one frame, so the count starts at 1. The limit of 100 ends the loop if
  // nothing ever spawns.
  int frames = 1;
  while (hills.spawned().empty() && frames < 100) {
    EXPECT_GT(hills.spawnTimer(), 0);
    game.Step();
    ++frames;
  }
  EXPECT_NEAR(frames, 30, 1);  // half a second of 1/60 s frames
  ASSERT_EQ(hills.spawned().size(), 1u);
  EXPECT_FLOAT_EQ(hills.spawnTimer(), 0.5f);  // the overshoot is dropped
  // Made at the right end, at a height of its range; it does not move in the frame that made it.
  EXPECT_FLOAT_EQ(hills.spawned()[0]->Position().x, 15);
  EXPECT_GE(hills.spawned()[0]->Position().y, -2.5f);
  EXPECT_LE(hills.spawned()[0]->Position().y, 4.0f);
}

TEST_F(SpawnerTest, AFrameLongerThanTheTimerLeftSpawnsOnlyOne) {
  // The frame length is set when the fixture is made, so this test needs its own. The engine's
  // limit on a frame must be raised too, or the 3 s would be cut short.
  GameFixture slow(3.0);
  slow.eng->time().maxFrameLength = 3;
  auto& s = slow.eng->scene().CreateObject("Hills").AddComponent<PrefabSpawner>();
  s.prefabChoices = {PrefabChoice({"templates/test/hill.json", Scenery("Hill")}, 1.0f)};
  s.numInitialPrefabs = 0;
  s.spawnPeriod = {0.5f, 0.5f};
  slow.Begin();
  // The 3 s frame covers six periods of 0.5 s, yet makes one object and sets the timer back to a
  // full period.
  EXPECT_EQ(s.spawned().size(), 1u);
  EXPECT_FLOAT_EQ(s.spawnTimer(), 0.5f);
  slow.Step();
  EXPECT_EQ(s.spawned().size(), 2u);
}

TEST_F(SpawnerTest, PauseAndGameOverFreezeTheStripWhichGoesOnWhereItStopped) {
  auto& hills = AddPrefabSpawner();
  hills.numInitialPrefabs = 3;
  game.Begin();
  const float x0 = X(hills, 0);
  const float timer = hills.spawnTimer();
  game.state->Pause(true);
  // Half a second of frames: even the slowest hill, at -0.25 per second, would have moved 0.125.
  game.Step(30);
  EXPECT_EQ(X(hills, 0), x0);
  EXPECT_EQ(hills.spawnTimer(), timer);
  game.state->Pause(false);
  game.Step();
  // One frame's worth is gone from the timer, so the paused time is not made up afterwards.
  EXPECT_FLOAT_EQ(hills.spawnTimer(), timer - 1.0f / 60);
  EXPECT_LT(X(hills, 0), x0);

  const float x1 = X(hills, 0);
  game.state->GameOver();
  game.Step(30);
  EXPECT_EQ(X(hills, 0), x1);
}

TEST_F(SpawnerTest, ADoubledTimeScaleDriftsTwiceAsFarPerRealSecond) {
  auto& trees = AddTreeSpawner();
  trees.numInitialTrees = 1;
  trees.spawnPeriod = {100, 100};
  game.Begin();
  engine::GameObject& tree = *trees.spawned()[0];
  tree.SetPosition({5, 0, 0});
  game.Step(60);
  // 60 frames of 1/60 s at speed -1 make 1 unit, and 2 at the doubled scale. The tolerance covers
  // rounding added up over the frames.
  const float normal = 5 - tree.Position().x;
  tree.SetPosition({5, 0, 0});
  game.eng->SetTimeScale(2);
  game.Step(60);
  EXPECT_NEAR(5 - tree.Position().x, 2 * normal, 1e-3);
  EXPECT_NEAR(normal, 1.0f, 1e-3);
}

TEST_F(SpawnerTest, AMissingTemplateIsReportedOnceAndTheSpawnerDoesNothing) {
  struct Case {
    const char* what;
    std::function<void(engine::GameObject&)> add;
    const char* message;
  };
  const Case cases[] = {
      {"no treePrefab", [](engine::GameObject& o) { o.AddComponent<TreeSpawner>(); }, "no treePrefab is set"},
      {"no choices", [](engine::GameObject& o) { o.AddComponent<PrefabSpawner>(); }, "prefabChoices is empty"},
      {"a choice without a template",
       [](engine::GameObject& o) {
         auto& s = o.AddComponent<PrefabSpawner>();
         // The index in the message counts from 0, so the empty second choice is prefabChoices/1.
         // The valid first choice does not save the spawner: no object may appear.
         s.prefabChoices = {PrefabChoice({"templates/test/hill.json", Scenery("Hill")}, 1.0f), PrefabChoice({}, 1.0f)};
       },
       "prefabChoices/1 has no template"},
  };
  for (const Case& c : cases) {
    // A new game for each case, so the error count starts afresh.
    GameFixture g;
    std::vector<std::string> errors;
    g.eng->traceSink = [&](const char* type, std::span<const engine::TraceField> fields) {
      if (std::string(type) != "error") return;
      for (auto& f : fields)
        if (std::string(f.name) == "message") errors.emplace_back(f.s);
    };
    engine::GameObject& o = g.eng->scene().CreateObject("Scenery");
    c.add(o);
    g.Begin();
    // Two seconds of frames, so an error repeated in each frame, or a late spawn, would show in
    // the checks below.
    g.Step(120);
    EXPECT_EQ(g.eng->ErrorCount(), 1) << c.what;
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    EXPECT_TRUE(o.children().empty()) << c.what;
  }
}

}  // namespace
}  // namespace game
