/*
 * Follows creatures from the spawner's timer through walking, pausing and removal to being eaten.
 * Each test builds a scene with one creature template and a chosen frame length, ends the tutorial
 * or spawns by hand, then steps frame by frame. Frame lengths are picked so that timers and
 * positions cross their limits on a known frame. Objects that may vanish are held through a Ref,
 * which turns false once they are gone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "engine/animation/skeleton_animation.h"
#include "engine/render/sprite_renderer.h"
#include "game/creatures/npc.h"
#include "game/creatures/npc_spawner.h"
#include "game/player/player.h"
#include "support/creature_fixture.h"
#include "support/game_fixture.h"

namespace game {
namespace {

using testing_support::CreatureTemplate;
using testing_support::GameFixture;

const CombinationType kLongBatBlue{EarType::Long, WingType::Bat, ColorType::Blue};
// Shares no ears, wings or colour with the creature's look, so by default the creature is inedible
// to the player.
const CombinationType kRoundAngelRed{EarType::Round, WingType::Angel, ColorType::Red};

// The game fixture plus a player look and a spawner with one creature template.
struct CreatureScene {
  explicit CreatureScene(double frameLength, CombinationType playerLook = kRoundAngelRed) : f(frameLength) {
    // Leaves room for the long frames used here, up to 0.3 s, to count in full.
    f.eng->time().maxFrameLength = 1;
    f.player->AddComponent<Player>().combinationType = playerLook;
    spawner = &f.eng->scene().CreateObject("Spawner").AddComponent<NpcSpawner>();
    creature = CreatureTemplate("Bunny", kLongBatBlue);
    spawner->npcOptions = {NpcOption(engine::Asset<engine::Template>{creature->path(), creature}, 1)};
  }
  std::vector<engine::GameObject*> Creatures() const {
    std::vector<engine::GameObject*> out;
    for (auto* c : spawner->gameObject().children())
      if (!c->IsDestroyed()) out.push_back(c);
    return out;
  }

  GameFixture f;
  NpcSpawner* spawner;
  std::shared_ptr<engine::Template> creature;
};

TEST(NpcSpawnerTest, SpawnsWhenTheTimerFirstReachesZeroAndRestartsItWhole) {
  CreatureScene s(0.3);
  // Equal bounds take the chance out of the period. From 2 s, seven frames of 0.3 s are needed;
  // carrying over the 0.2 s overshoot of the first spawn would leave 1.8 s, six frames, and put
  // the second spawn on frame 10 instead of 11.
  s.spawner->spawnPeriod = {2, 2};
  s.f.Begin();
  s.f.Step(10);
  EXPECT_TRUE(s.Creatures().empty()) << "no timed spawn during the tutorial";

  s.f.state->CompleteTutorial(true);
  std::vector<int> spawnFrames;
  for (int frame = 1; frame <= 26; ++frame) {
    const std::size_t before = s.Creatures().size();
    s.f.Step();
    if (s.Creatures().size() > before) spawnFrames.push_back(frame);
  }
  // 1.0 s runs out on the 4th frame of 0.3 s; then every 7 frames (2.1 s), nothing carried over.
  EXPECT_EQ(spawnFrames, (std::vector<int>{4, 11, 18, 25}));
  EXPECT_EQ(s.spawner->npcOptions.size(), 1u) << "picking works on a copy";
  engine::GameObject* first = s.Creatures().front();
  EXPECT_EQ(first->parent(), &s.spawner->gameObject());
  EXPECT_EQ(s.f.CountTrace("spawn"), 4);
}

TEST(NpcSpawnerTest, PauseFreezesWalkingAndTheTimerUntilItEnds) {
  CreatureScene s(0.1);
  s.f.Begin();
  s.f.state->CompleteTutorial(true);
  s.f.Step(11);  // the first spawn at 1.0 s, then one frame of walking
  ASSERT_EQ(s.Creatures().size(), 1u);
  engine::GameObject& creature = *s.Creatures().front();
  auto* skeleton = creature.GetComponent<engine::SkeletonAnimation>();
  EXPECT_EQ(skeleton->CurrentAnimationName(), "Walk");

  s.f.state->Pause(true);
  // Taken after the pause begins, as the reference for both the frozen frames and the single step
  // after them.
  const float x = creature.Position().x;
  const float timer = s.spawner->spawnTimer;
  s.f.Step(60);
  EXPECT_EQ(creature.Position().x, x);
  EXPECT_EQ(s.spawner->spawnTimer, timer);
  EXPECT_EQ(skeleton->CurrentAnimationName(), "Idle");
  EXPECT_EQ(s.Creatures().size(), 1u);

  s.f.state->Pause(false);
  s.f.Step();
  // One frame's worth of movement and timer, so the six paused seconds are not caught up.
  EXPECT_NEAR(creature.Position().x, x - 0.1f, 1e-5);
  EXPECT_NEAR(s.spawner->spawnTimer, timer - 0.1f, 1e-5);
  EXPECT_EQ(skeleton->CurrentAnimationName(), "Walk");
}

TEST(NpcSpawnerTest, ACreatureOnTheRemovalLineGoesOnlyOnceItIsPast) {
  CreatureScene s(0.25);
  // Walking one unit a second in 0.25 s frames, the creature is at -13.0 after two steps and
  // -13.25 after three. These values are exact in binary, which allows the exact comparison on the
  // line itself.
  s.f.state->npcSpawnPosition = {-12.5f, -3};
  s.f.Begin();
  engine::Ref<engine::GameObject> creature = s.spawner->Spawn(*s.creature).ToRef();
  s.f.Step(2);
  ASSERT_TRUE(creature);
  EXPECT_EQ(creature->Position().x, -13.0f);
  s.f.Step();
  EXPECT_FALSE(creature);
}

TEST(NpcTest, TheInedibleCloudFollowsThePlayersLook) {
  CreatureScene s(0.1);
  s.f.Begin();
  engine::GameObject& creature = s.spawner->Spawn(*s.creature);
  s.f.Step();
  Npc& npc = *creature.GetComponent<Npc>();
  EXPECT_FALSE(npc.IsEdible());
  EXPECT_TRUE(npc.inedibleCloud->IsPlaying());

  // Only the Bat wings match now; ears and colour still differ. The creature was spawned before
  // this change, so its cloud has to follow the player's current look.
  s.f.player->GetComponent<Player>()->combinationType = {EarType::None, WingType::Bat, ColorType::Green};
  s.f.Step();
  EXPECT_TRUE(npc.IsEdible());
  EXPECT_FALSE(npc.inedibleCloud->IsPlaying());
}

// Eaten, the creature is drawn into the player's mouth, shrinking, and hidden there;
// it is removed once its poof is over.
TEST(NpcTest, AnEatenCreatureIsDrawnIntoTheMouthHiddenAndRemovedAfterItsPoof) {
  CreatureScene s(0.05);
  s.f.Begin();
  engine::Ref<engine::GameObject> creature = s.spawner->Spawn(*s.creature).ToRef();
  // Gives the body a renderer, so that there is something to count as drawn.
  creature->FindChild("Body")->AddComponent<engine::SpriteRenderer>();
  s.f.Step(3);
  Npc& npc = *creature->GetComponent<Npc>();
  int raised = 0;
  auto subscription = npc.SubscribeBeEaten([&] { ++raised; });
  npc.BeEaten();
  EXPECT_FALSE(npc.alive());
  // Raised inside BeEaten itself, before another frame runs.
  EXPECT_EQ(raised, 1);
  const engine::Vec3 player = s.f.player->Position();
  const engine::Vec3 mouth{player.x + npc.mouthOffset.x, player.y + npc.mouthOffset.y, 0};
  auto shown = [&] {
    std::vector<engine::SpriteRenderer*> parts;
    creature->GetComponentsInChildren(parts);
    int n = 0;
    for (auto* p : parts) n += p->enabled;
    return n;
  };
  const int parts = shown();
  ASSERT_GT(parts, 0);

  int frames = 0;
  float lastDistance = 1e9f;
  // The cap ends the loop if the creature is never removed; the check after it then fails.
  while (creature && frames < 100) {
    // Read before the step, because the step may destroy the creature and leave `npc` dangling.
    // For the same reason the loop breaks before touching `npc` again.
    const bool poofWasAlive = npc.eatingPoof->IsAlive();
    s.f.Step();
    ++frames;
    if (!creature) {
      EXPECT_FALSE(poofWasAlive) << "removed only once the poof is over";
      break;
    }
    EXPECT_TRUE(poofWasAlive) << "removed on the first frame after the poof is over";
    EXPECT_FALSE(npc.inedibleCloud->IsPlaying());
    const engine::Vec3 at = creature->Position();
    const float distance = std::hypot(at.x - mouth.x, at.y - mouth.y);
    // The small margin keeps float rounding from putting the frame that reaches swallowTime on the
    // wrong side. Before it the creature must come closer each frame with all its parts drawn;
    // from then on it sits at the mouth, hidden.
    if (frames * 0.05f < npc.swallowTime - 1e-4f) {
      EXPECT_LT(distance, lastDistance) << "frame " << frames;
      EXPECT_EQ(shown(), parts) << "frame " << frames;
    } else {
      EXPECT_NEAR(distance, 0, 1e-3f) << "frame " << frames;
      EXPECT_EQ(shown(), 0) << "swallowed: nothing of it is drawn, frame " << frames;
    }
    lastDistance = distance;
  }
  EXPECT_GE(frames, 10);  // a 0.5 s poof at 0.05 s frames
  EXPECT_LT(frames, 100);
}

TEST(NpcTest, WithoutAPoofAnEatenCreatureGoesOnceSwallowedAndRaisesNothing) {
  CreatureScene s(0.1);
  // This variant has no poof to wait for, so the swallow alone decides when it is removed: still
  // there after one 0.1 s frame, gone after three.
  auto bare = CreatureTemplate("Bare", kLongBatBlue, false);
  s.f.Begin();
  engine::Ref<engine::GameObject> creature = s.spawner->Spawn(*bare).ToRef();
  s.f.Step();
  Npc& npc = *creature->GetComponent<Npc>();
  int raised = 0;
  auto subscription = npc.SubscribeBeEaten([&] { ++raised; });
  npc.BeEaten();
  EXPECT_EQ(raised, 0);
  s.f.Step();
  EXPECT_TRUE(creature) << "still on its way into the mouth";
  s.f.Step(2);
  EXPECT_FALSE(creature);
}

}  // namespace
}  // namespace game
