/*
 * Checks what touching a creature does to the player: one look is eaten and hands over its look
 * and jump, another costs a life and starts a spell of blinking invulnerability. It also checks
 * the table that turns a look into jump settings. RulesScene builds the player and runs Begin in
 * its constructor; Meet then puts a creature on the player, and the next Step acts on the touch.
 * Frames last 1/16 s, which floating point holds exactly, so the blink tests can compare for
 * equality.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/physics/trigger_area.h"
#include "engine/render/sprite_renderer.h"
#include "game/creatures/npc.h"
#include "game/player/collision_manager.h"
#include "game/player/combinations_to_jumps.h"
#include "game/player/invulnerable_behavior.h"
#include "game/player/player.h"
#include "support/creature_fixture.h"
#include "support/game_fixture.h"

namespace game {
namespace {

using testing_support::CreatureTemplate;
using testing_support::GameFixture;

// The scene's default start look. The next look shares its ears and is eaten in the tests below;
// the third shares nothing with it and hurts.
const CombinationType kLongBatRed{EarType::Long, WingType::Bat, ColorType::Red};
const CombinationType kLongBirdBlue{EarType::Long, WingType::Bird, ColorType::Blue};
const CombinationType kRoundAngelGreen{EarType::Round, WingType::Angel, ColorType::Green};

TEST(CombinationsToJumpsTest, MatchingRowsMergeIntoTheDefaultInOrder) {
  CombinationsToJumps table;
  table.defaultJumpSettings = {5, 0, JumpType::Single};
  auto same = [](const JumpSettings& a, const JumpSettings& b) {
    return a.jumpSpeed == b.jumpSpeed && a.hoverTime == b.hoverTime && a.jumpType == b.jumpType;
  };

  const JumpSettingsRef plain = table.GetJumpSettings(kLongBatRed);
  EXPECT_TRUE(same(*plain, table.defaultJumpSettings)) << "an empty table gives the default";
  plain->jumpSpeed = 99;
  EXPECT_EQ(table.defaultJumpSettings.jumpSpeed, 5) << "the result is the caller's own copy";

  table.combinationJumpSettings = {
      {{EarType::Long, WingType::None, ColorType::None}, {6, -1, JumpType::Double}},
      {{EarType::None, WingType::Bat, ColorType::Green}, {-1, 1, JumpType::Unknown}},  // colour does not count
      {{EarType::Horns, WingType::None, ColorType::Red}, {9, 9, JumpType::Single}},    // neither ears nor wings
  };
  // None in a row's ears or wings matches anything, and a negative number or Unknown changes
  // nothing. The default {5, 0, Single} becomes {6, 0, Double} by the first row and {6, 1, Double}
  // by the second, although that one says green; the third row needs horns.
  EXPECT_TRUE(same(*table.GetJumpSettings(kLongBatRed), JumpSettings(6, 1, JumpType::Double)));
  EXPECT_TRUE(same(*table.GetJumpSettings({EarType::None, WingType::None, ColorType::Red}), table.defaultJumpSettings));

  // Matches the wings and is merged last: speed 6 becomes 8 and hover 1 becomes 0, while Unknown
  // keeps the Double of the first row.
  table.combinationJumpSettings.push_back({{EarType::None, WingType::Bat, ColorType::None}, {8, 0, JumpType::Unknown}});
  EXPECT_TRUE(same(*table.GetJumpSettings(kLongBatRed), JumpSettings(8, 0, JumpType::Double))) << "later rows win";
}

// The fixture's player with the four rule components, a trigger area and two parts.
struct RulesScene {
  explicit RulesScene(CombinationType look = kLongBatRed) : f(1.0 / 16) {
    engine::GameObject& p = *f.player;
    p.AddComponent<engine::AudioSource>();
    player = &p.AddComponent<Player>();
    player->combinationType = look;
    p.AddComponent<CollisionManager>();
    table = &p.AddComponent<CombinationsToJumps>();
    table->defaultJumpSettings = {5, 0, JumpType::Single};
    table->combinationJumpSettings = {{{EarType::Long, WingType::None, ColorType::None}, {7, 0.5f, JumpType::Double}}};
    invulnerable = &p.AddComponent<InvulnerableBehavior>();
    p.AddComponent<engine::TriggerArea>();
    part = &f.eng->scene().CreateObject("Body", &p).AddComponent<engine::SpriteRenderer>();
    hidden = &f.eng->scene().CreateObject("Wing", &p).AddComponent<engine::SpriteRenderer>();
    // Transparent from the start, so the tests can show that blinking does not reveal it.
    hidden->color.a = 0;
    // Last, so that the first frame runs with the components, the table and both parts in place.
    f.Begin();
  }
  // A creature standing on the player: it touches the player in the next frame.
  Npc& Meet(const CombinationType& look) {
    templates.push_back(CreatureTemplate("Creature", look));
    engine::GameObject& o = f.eng->scene().Instantiate(*templates.back(), f.player->Position());
    return *o.GetComponent<Npc>();
  }

  // Holds the scene that the pointers below point into, so they are valid only as long as this
  // member lives.
  GameFixture f;
  Player* player;
  CombinationsToJumps* table;
  InvulnerableBehavior* invulnerable;
  engine::SpriteRenderer* part;
  engine::SpriteRenderer* hidden;
  std::vector<std::shared_ptr<engine::Template>> templates;
};

TEST(PlayerRulesTest, EatingTakesTheLookAndSetsTheNextJump) {
  RulesScene s;
  Npc& npc = s.Meet(kLongBirdBlue);
  s.f.Step();
  EXPECT_EQ(s.f.state->timesEaten(), 1);
  EXPECT_FALSE(npc.alive());
  EXPECT_EQ(s.player->combinationType, kLongBirdBlue);
  // Stops the test when there are fewer than two calls, since size() - 2 below would wrap round.
  ASSERT_GE(s.f.animator->calls.size(), 2u);
  EXPECT_EQ(s.f.animator->calls[s.f.animator->calls.size() - 2], "StartEat");
  EXPECT_EQ(s.f.animator->calls.back(), "SetNextCombination");
  ASSERT_TRUE(s.f.jump->hasNextJumpSettings);
  // The eaten look has long ears, so the table's one row turns the default speed 5 and Single into
  // 7 and Double.
  EXPECT_EQ(s.f.jump->nextJumpSettings->jumpSpeed, 7);
  EXPECT_EQ(s.f.jump->nextJumpSettings->jumpType, JumpType::Double);
  EXPECT_EQ(s.f.CountTrace("eaten"), 1);

  // Leaving and touching it again while its poof plays neither counts it twice nor hurts.
  engine::GameObject& creature = npc.gameObject();
  creature.SetPosition({5, -3, 0});
  // This frame apart ends the first touch. Without it the return would be no new touch, and the
  // checks below would prove nothing.
  s.f.Step();
  creature.SetPosition(s.f.player->Position());
  s.f.Step();
  EXPECT_EQ(s.f.state->timesEaten(), 1);
  EXPECT_EQ(s.f.state->numLives(), 5);
}

// The start look jumps by the table, as the same look does once eaten: whatever the
// jump controller was given in the scene, the table's settings hold from the first frame.
TEST(PlayerRulesTest, TheStartLookJumpsByTheTableLikeAnEatenOne) {
  const CombinationType start{EarType::Round, WingType::None, ColorType::Red};  // matches no row
  RulesScene s(start);  // its first frame has run
  EXPECT_FALSE(s.f.jump->hasNextJumpSettings);
  const JumpSettingsRef eaten = s.table->GetJumpSettings(start);
  EXPECT_EQ(s.f.jump->jumpSettings->jumpSpeed, eaten->jumpSpeed);
  EXPECT_EQ(s.f.jump->jumpSettings->hoverTime, eaten->hoverTime);
  EXPECT_EQ(s.f.jump->jumpSettings->jumpType, eaten->jumpType);

  s.f.jump->DoJump();
  s.f.Step();
  s.f.jump->DoJump();  // no double jump and no hover for this look
  s.f.Step();
  EXPECT_EQ(s.f.state->timesJumped(), 1);
  EXPECT_EQ(s.f.state->timesDoubleJumped() + s.f.state->timesFlew(), 0);
}

TEST(PlayerRulesTest, AHitCostsALifeAndAHitWhileInvulnerableDoesNothing) {
  RulesScene s;
  s.Meet(kRoundAngelGreen);
  s.f.Step();
  EXPECT_EQ(s.f.state->numLives(), 4);
  EXPECT_TRUE(s.invulnerable->IsInvulnerable());
  EXPECT_EQ(s.f.CountTrace("hurt"), 1);

  // Half a second passes first, so that a timer restarted by the second creature would stand out
  // from one that merely lost another frame.
  s.f.Step(8);
  const float remaining = s.invulnerable->invulnerableTimeRemaining;
  s.Meet(kRoundAngelGreen);
  s.f.Step();
  EXPECT_EQ(s.f.state->numLives(), 4);
  EXPECT_EQ(s.f.CountTrace("hurt"), 1);
  EXPECT_FLOAT_EQ(s.invulnerable->invulnerableTimeRemaining, remaining - 1.0f / 16) << "no timer reset";
}

TEST(PlayerRulesTest, TheHitAfterTheLastLifeEndsTheGame) {
  RulesScene s;
  // Four of the five lives go without a hit, so the first creature takes the last one. Having 0
  // lives does not end the game yet; the next hit does.
  for (int i = 0; i < 4; ++i) s.f.state->LoseLife();
  s.Meet(kRoundAngelGreen);
  s.f.Step();
  EXPECT_EQ(s.f.state->numLives(), 0);
  EXPECT_TRUE(s.invulnerable->IsInvulnerable());
  EXPECT_FALSE(s.f.state->gameOver());

  s.f.Step(32);  // two seconds: vulnerable again
  EXPECT_FALSE(s.invulnerable->IsInvulnerable());
  s.Meet(kRoundAngelGreen);
  s.f.Step();
  EXPECT_TRUE(s.f.state->gameOver());
  // The hit that ends the game starts no new invulnerability, yet it is traced like the first one,
  // hence the 2 below.
  EXPECT_FALSE(s.invulnerable->IsInvulnerable());
  EXPECT_EQ(s.f.CountTrace("hurt"), 2);
}

TEST(PlayerRulesTest, NothingHappensWhilePaused) {
  RulesScene s;
  s.f.state->Pause(true);
  Npc& edible = s.Meet(kLongBirdBlue);
  s.Meet(kRoundAngelGreen);
  s.f.Step();
  EXPECT_TRUE(edible.alive());
  EXPECT_EQ(s.f.state->timesEaten(), 0);
  EXPECT_EQ(s.f.state->numLives(), 5);
  EXPECT_EQ(s.f.CountTrace("eaten") + s.f.CountTrace("hurt"), 0);
}

// Rewrites the part's colour every frame, as an animation would.
struct Repaint : engine::Component {
  engine::SpriteRenderer* part = nullptr;
  // Undoes the fade in every frame. A blink that worked from the colour it finds, instead of a
  // value of its own, would never get far from opaque.
  void Update() override { part->color.a = 1; }
};

TEST(InvulnerableBehaviorTest, BlinksFourTimesInTwoSecondsAndEndsOpaque) {
  for (bool repainted : {false, true}) {
    SCOPED_TRACE(repainted ? "animation rewrites the colour" : "nothing rewrites the colour");
    RulesScene s;
    if (repainted) s.f.player->AddComponent<Repaint>().part = s.part;
    s.invulnerable->BecomeInvulnerable();
    // Alpha moves by 0.1875 a frame, from 1 down to 0.25 in four frames and back in four. A blink
    // is thus 8 frames or half a second, and 32 frames make four. These values are exact in
    // binary, so they can be compared with EXPECT_EQ.
    const std::vector<float> cycle{0.8125f, 0.625f, 0.4375f, 0.25f, 0.4375f, 0.625f, 0.8125f, 1.0f};
    for (int frame = 0; frame < 32; ++frame) {
      s.f.Step();
      EXPECT_EQ(s.part->color.a, cycle[static_cast<std::size_t>(frame % 8)]) << "frame " << frame + 1;
      EXPECT_EQ(s.hidden->color.a, 0.0f) << "a hidden part stays hidden";
    }
    EXPECT_FALSE(s.invulnerable->IsInvulnerable());
    s.f.Step();
    EXPECT_EQ(s.part->color.a, 1.0f);
  }
}

TEST(InvulnerableBehaviorTest, PauseShowsThePlayerOpaqueAndFreezesTheTime) {
  RulesScene s;
  s.invulnerable->BecomeInvulnerable();
  s.f.Step(2);
  EXPECT_EQ(s.part->color.a, 0.625f);
  const float remaining = s.invulnerable->invulnerableTimeRemaining;
  s.f.state->Pause(true);
  // Twenty frames are 1.25 s, enough to show up clearly in the remaining time if the pause did not
  // stop it.
  s.f.Step(20);
  EXPECT_EQ(s.part->color.a, 1.0f);
  EXPECT_EQ(s.invulnerable->invulnerableTimeRemaining, remaining);
  s.f.state->Pause(false);
  s.f.Step();
  // One step on from 0.625. A fade started afresh after the pause would show 0.8125 here.
  EXPECT_EQ(s.part->color.a, 0.4375f) << "the fade goes on where it stood";
}

}  // namespace
}  // namespace game
