// The player's look on its layers, the moment the look changes during an eat, the
// blink over those layers, and the motion of the rig.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "game/creatures/animation_component_controller.h"
#include "game/player/invulnerable_behavior.h"
#include "support/game_fixture.h"

namespace game {
namespace {

using Controller = AnimationComponentController;
using engine::Color;
using engine::SpriteRenderer;

const Color kBlue{0.2f, 0.4f, 1.0f, 1};
const Color kGreen{0.3f, 0.8f, 0.4f, 1};
const Color kRed{0.9f, 0.25f, 0.3f, 1};

engine::Asset<engine::Sprite> Image(const std::string& name) {
  return {name, engine::Sprite::FromPixels(1, 1, {255, 255, 255, 255}, name)};
}
std::string SpriteOf(const SpriteRenderer& r) { return r.sprite ? r.sprite->path() : ""; }
bool Visible(const SpriteRenderer& r) { return r.enabled && r.color.a > 0; }

// A creature rigged as the shipped player is: body, ears and wings on a rig, each ear
// and wing on a bone, feet on bones of their own; a catalogue of three colours (the red
// one with a body sprite of its own), two ear types and two wing types.
struct LookScene {
  LookScene() : f(1.0 / 16) {
    engine::Scene& scene = f.eng->scene();
    hero = &scene.CreateObject("Hero");
    hero->AddComponent<engine::AudioSource>();
    look = &hero->AddComponent<Controller>();
    blink = &hero->AddComponent<InvulnerableBehavior>();
    rig = &scene.CreateObject("Rig", hero);
    look->rig = rig->ToRef();
    body = &Layer("Body", *rig, "body");
    frontEar = &Layer("Sprite", scene.CreateObject("EarFront", rig));
    backEar = &Layer("Sprite", scene.CreateObject("EarBack", rig));
    frontWing = &Layer("Sprite", scene.CreateObject("WingFront", rig));
    backWing = &Layer("Sprite", scene.CreateObject("WingBack", rig));
    frontFoot = &Layer("Sprite", scene.CreateObject("FootFront", hero), "foot");
    backFoot = &Layer("Sprite", scene.CreateObject("FootBack", hero), "foot");
    frontFoot->gameObject().parent()->localPosition = {0.2f, -0.5f, 0};
    backFoot->gameObject().parent()->localPosition = {-0.25f, -0.5f, 0};
    look->bodySprite = engine::MakeRef(body);
    look->frontEarSprite = engine::MakeRef(frontEar);
    look->backEarSprite = engine::MakeRef(backEar);
    look->frontWingSprite = engine::MakeRef(frontWing);
    look->backWingSprite = engine::MakeRef(backWing);
    look->frontFootSprite = engine::MakeRef(frontFoot);
    look->backFootSprite = engine::MakeRef(backFoot);
    look->bodies = {{ColorType::Blue, {}, kBlue}, {ColorType::Green, {}, kGreen}, {ColorType::Red, Image("red body"), kRed}};
    look->ears = {{EarType::Long, Image("long"), {0.36f, 0.95f}, {0, 0.4f}},
                  {EarType::Round, Image("round"), {0.5f, 0.5f}, {0, 0.16f}}};
    look->wings = {{WingType::Bat, Image("bat"), {1.3f, 1.04f}, {-0.55f, 0.39f}},
                   {WingType::Bird, Image("bird"), {1.25f, 1.08f}, {-0.5f, 0.37f}}};
    look->eatSoundTime = 0.1f;
    look->eatTime = 0.5f;
  }
  SpriteRenderer& Layer(const char* name, engine::GameObject& parent, const char* sprite = "") {
    auto& r = f.eng->scene().CreateObject(name, &parent).AddComponent<SpriteRenderer>();
    if (*sprite) r.sprite = Image(sprite);
    return r;
  }
  // Starts everything and shows `start` as the player's start step does.
  void Begin(const CombinationType& start) {
    look->SetCombination(start);
    f.Begin();
  }

  testing_support::GameFixture f;
  engine::GameObject* hero;
  engine::GameObject* rig;
  Controller* look;
  InvulnerableBehavior* blink;
  SpriteRenderer *body, *frontEar, *backEar, *frontWing, *backWing, *frontFoot, *backFoot;
};

void ExpectTint(const SpriteRenderer& r, Color tint, float shade, const char* what) {
  EXPECT_FLOAT_EQ(r.color.r, tint.r * shade) << what;
  EXPECT_FLOAT_EQ(r.color.g, tint.g * shade) << what;
  EXPECT_FLOAT_EQ(r.color.b, tint.b * shade) << what;
}

TEST(PlayerLookTest, SetCombinationShowsTheLooksPartsAndTintsAndHidesTheAbsentOnes) {
  LookScene s;
  s.Begin({EarType::Long, WingType::Bird, ColorType::Blue});
  s.body->color.a = 0.5f;  // mid-blink: the alpha is not the look's to set

  struct Case {
    CombinationType look;
    const char* body;  // sprite expected on each layer; "" where the layer is hidden
    const char* ear;
    const char* wing;
    Color tint;
    const char* keptEar;  // the sprite a hidden layer keeps
    const char* keptWing;
  };
  const Case cases[] = {
      {{EarType::Round, WingType::None, ColorType::Green}, "body", "round", "", kGreen, "", "bird"},
      {{EarType::None, WingType::Bat, ColorType::Red}, "red body", "", "bat", kRed, "round", ""},
      {{EarType::Long, WingType::Bird, ColorType::Blue}, "body", "long", "bird", kBlue, "", ""},
      {{EarType::Horns, WingType::Angel, ColorType::Green}, "body", "", "", kGreen, "long", "bird"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.look));
    s.look->SetCombination(c.look);
    EXPECT_EQ(s.look->combination(), c.look);
    EXPECT_EQ(SpriteOf(*s.body), c.body);
    EXPECT_FLOAT_EQ(s.body->color.a, 0.5f);
    ExpectTint(*s.body, c.tint, 1, "body");
    ExpectTint(*s.frontEar, c.tint, 1, "front ear");
    ExpectTint(*s.backEar, c.tint, s.look->backShade, "back ear");
    ExpectTint(*s.frontFoot, c.tint, 1, "front foot");
    ExpectTint(*s.backFoot, c.tint, s.look->backShade, "back foot");
    for (SpriteRenderer* ear : {s.frontEar, s.backEar}) {
      EXPECT_EQ(Visible(*ear), *c.ear != 0);
      EXPECT_FLOAT_EQ(ear->color.a, *c.ear ? 1.0f : 0.0f);
      EXPECT_EQ(SpriteOf(*ear), *c.ear ? c.ear : c.keptEar);
    }
    for (SpriteRenderer* wing : {s.frontWing, s.backWing}) {
      EXPECT_EQ(Visible(*wing), *c.wing != 0);
      EXPECT_FLOAT_EQ(wing->color.a, *c.wing ? 1.0f : 0.0f);
      EXPECT_EQ(SpriteOf(*wing), *c.wing ? c.wing : c.keptWing);
    }
  }
  // A shown part takes its type's size and hangs from its bone by the type's offset.
  s.look->SetCombination({EarType::Long, WingType::Bat, ColorType::Blue});
  EXPECT_EQ(s.backEar->size, (engine::Vec2{0.36f, 0.95f}));
  EXPECT_EQ(s.backEar->gameObject().localPosition, (engine::Vec3{0, 0.4f, 0}));
  EXPECT_EQ(s.frontWing->size, (engine::Vec2{1.3f, 1.04f}));
  EXPECT_EQ(s.frontWing->gameObject().localPosition, (engine::Vec3{-0.55f, 0.39f, 0}));
}

TEST(PlayerLookTest, AColourWithoutABodyEntryRaisesAndLeavesTheLayersAsTheyWere) {
  LookScene s;
  const CombinationType shown{EarType::Long, WingType::None, ColorType::Blue};
  s.Begin(shown);
  try {
    s.look->SetCombination({EarType::Round, WingType::Bat, ColorType::Grey});
    FAIL() << "no error";
  } catch (const engine::InvalidOperationError& e) {
    EXPECT_STREQ(e.what(), "Cannot find body sprite for: Grey");
  }
  EXPECT_EQ(s.look->combination(), shown);
  EXPECT_EQ(SpriteOf(*s.frontEar), "long");
  EXPECT_TRUE(Visible(*s.frontEar));
  EXPECT_FALSE(Visible(*s.frontWing));
  ExpectTint(*s.body, kBlue, 1, "body");
}

TEST(PlayerLookTest, TheEatenLookIsShownWhenTheEatEndsAndNotBefore) {
  LookScene s;
  const CombinationType start{EarType::Long, WingType::None, ColorType::Blue};
  const CombinationType first{EarType::Round, WingType::Bat, ColorType::Green};
  const CombinationType second{EarType::None, WingType::Bird, ColorType::Red};
  s.Begin(start);
  s.f.state->SetJumpEnabled(true);

  s.look->StartEat();
  s.look->SetNextCombination(first);
  EXPECT_FALSE(s.f.state->jumpEnabled);
  s.f.Step(3);
  s.look->StartLand();
  s.look->StartEat();  // a second eat before the first has ended
  s.look->SetNextCombination(second);
  s.look->StartFall();
  s.f.Step(7);  // 7/16 s into the second eat: just short of its end
  EXPECT_TRUE(s.look->eating());
  EXPECT_EQ(s.look->combination(), start);
  EXPECT_EQ(SpriteOf(*s.frontEar), "long");
  EXPECT_FALSE(Visible(*s.frontWing));
  ExpectTint(*s.body, kBlue, 1, "body");
  EXPECT_FALSE(s.f.state->jumpEnabled);

  s.f.Step();  // 8/16 s: the eat ends with the last look eaten
  EXPECT_FALSE(s.look->eating());
  EXPECT_EQ(s.look->combination(), second);
  EXPECT_FALSE(Visible(*s.frontEar));
  EXPECT_EQ(SpriteOf(*s.frontWing), "bird");
  EXPECT_TRUE(Visible(*s.frontWing));
  ExpectTint(*s.body, kRed, 1, "body");
  EXPECT_TRUE(s.f.state->jumpEnabled);
  EXPECT_STREQ(s.look->lastTrigger(), "") << "no trigger is left over from the eat";
}

// The blink writes the alpha of every renderer of the player. A layer the look hides
// must stay unseen through it, even when it is hidden at the very moment the blink
// has written an alpha of 0 (so the blink cannot tell the two apart).
TEST(PlayerLookTest, TheBlinkNeverShowsAHiddenPartAndBlinksTheShownOnes) {
  for (const float downAlpha : {0.25f, 0.0f}) {
    SCOPED_TRACE(downAlpha);
    LookScene s;
    s.blink->downAlpha = downAlpha;
    s.Begin({EarType::Long, WingType::None, ColorType::Blue});
    s.blink->BecomeInvulnerable();

    float lowestBody = 1, lowestWing = 1;
    for (int frame = 1; frame <= 40; ++frame) {  // 2.5 s: through the blink and past its end
      if (frame == 5) s.look->SetCombination({EarType::None, WingType::Bat, ColorType::Green});
      s.f.Step();
      if (frame >= 5) {
        EXPECT_FALSE(Visible(*s.frontEar)) << "frame " << frame;
        EXPECT_FALSE(Visible(*s.backEar)) << "frame " << frame;
        lowestWing = std::min(lowestWing, s.frontWing->color.a);
      } else {
        EXPECT_FALSE(Visible(*s.frontWing)) << "frame " << frame;
      }
      lowestBody = std::min(lowestBody, s.body->color.a);
    }
    EXPECT_FALSE(s.blink->IsInvulnerable());
    EXPECT_FLOAT_EQ(lowestBody, downAlpha) << "the body blinks";
    EXPECT_LT(lowestWing, 0.5f) << "a wing shown during the blink blinks too";
    EXPECT_FLOAT_EQ(s.body->color.a, 1);
    EXPECT_FLOAT_EQ(s.frontWing->color.a, 1);
    EXPECT_TRUE(Visible(*s.backWing));
  }
}

TEST(PlayerLookTest, TheRigStretchesTiltsAndSquashesThenSettlesOnItsRestPose) {
  LookScene s;
  s.Begin({EarType::Long, WingType::Bat, ColorType::Blue});
  const engine::Vec3 heroAt = s.hero->localPosition;
  const float halfHeight = 0.5f;  // the body layer is 1 unit tall
  auto bottom = [&] { return s.rig->localPosition.y - halfHeight * s.rig->localScale.y; };

  s.look->StartJump();
  s.f.Step();
  EXPECT_GT(s.rig->localScale.y, 1) << "the jump stretches";
  s.f.Step(5);
  EXPECT_GT(s.rig->localRotation, 4) << "nose up while rising";
  EXPECT_GT(s.frontFoot->gameObject().parent()->localPosition.y, -0.5f) << "feet drawn up";
  s.look->StartFall();
  s.f.Step(6);
  EXPECT_LT(s.rig->localRotation, -2) << "nose down while falling";

  s.look->StartLand();
  s.f.Step();
  EXPECT_LT(s.rig->localScale.y, 0.95f) << "the landing squashes";
  EXPECT_GT(s.rig->localScale.x, 1.05f);
  EXPECT_NEAR(bottom(), -halfHeight, s.look->bobHeight + 0.005f) << "squashed, the feet stay on the ground";

  s.f.Step(24);  // 1.5 s: only the idle bob is left
  EXPECT_NEAR(s.rig->localRotation, 0, 0.3f);
  EXPECT_FLOAT_EQ(s.rig->localScale.x, 1);
  EXPECT_FLOAT_EQ(s.rig->localScale.y, 1);
  EXPECT_NEAR(s.rig->localPosition.y, 0, s.look->bobHeight + 1e-4f);
  EXPECT_NEAR(s.frontFoot->gameObject().parent()->localPosition.y, -0.5f, 0.01f);
  EXPECT_EQ(s.hero->localPosition, heroAt) << "the player's own object belongs to the jump controller";
  EXPECT_EQ(s.hero->localRotation, 0);

  // The motion runs on scaled time: a stopped clock holds the pose.
  const engine::Vec3 held = s.rig->localPosition;
  s.f.eng->SetTimeScale(0);
  s.f.Step(5);
  EXPECT_EQ(s.rig->localPosition, held);
}

}  // namespace
}  // namespace game
