// The player's look on its layers, the moment the look changes during an eat, the
// blink over those layers, and the motion of the rig.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/animation/animator.h"
#include "engine/render/camera_shake.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/settings/json_settings.h"
#include "game/creatures/animation_component_controller.h"
#include "game/player/invulnerable_behavior.h"
#include "support/game_fixture.h"
#include "support/headless_run.h"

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

// The shipped player's state machine, read from the scene file.
nlohmann::json ShippedMachine() {
  std::ifstream in(std::string(CHOMP_ASSET_DIR) + "/scenes/game.json");
  const nlohmann::json scene = nlohmann::json::parse(in);
  for (const auto& object : scene["objects"])
    if (object["name"] == "Player")
      for (const auto& component : object["components"])
        if (component["type"] == "Animator") {
          nlohmann::json settings = component;
          settings.erase("type");
          settings.erase("spriteRenderer");  // the face: the test's own layer
          return settings;
        }
  ADD_FAILURE() << "no Animator on the shipped Player";
  return {};
}

// A creature rigged as the shipped player is: body, ears and wings on a rig, each ear
// and wing on a bone, feet on bones of their own, the shipped state machine; a
// catalogue of three colours (the red one with a body sprite of its own), two ear
// types in each colour and two wing types.
struct LookScene {
  explicit LookScene(bool withMachine = true) : f(1.0 / 16) {
    engine::Scene& scene = f.eng->scene();
    hero = &scene.CreateObject("Hero");
    hero->AddComponent<engine::AudioSource>();
    look = &hero->AddComponent<Controller>();
    blink = &hero->AddComponent<InvulnerableBehavior>();
    if (withMachine) {
      machine = &hero->AddComponent<engine::Animator>();
      engine::ReadSettings(*machine, ShippedMachine(), "game.json", "/Player/Animator", nullptr, nullptr);
      look->animator = engine::MakeRef(machine);
    }
    rig = &scene.CreateObject("Rig", hero);
    look->rig = rig->ToRef();
    body = &Layer("Body", *rig, "body");
    face = &Layer("Face", *rig, "face");
    if (machine) machine->spriteRenderer = engine::MakeRef(face);
    rightEar = &Layer("Sprite", scene.CreateObject("EarFront", rig));
    leftEar = &Layer("Sprite", scene.CreateObject("EarBack", rig));
    rightWing = &Layer("Sprite", scene.CreateObject("WingFront", rig));
    leftWing = &Layer("Sprite", scene.CreateObject("WingBack", rig));
    rightFoot = &Layer("Sprite", scene.CreateObject("FootFront", hero), "foot");
    leftFoot = &Layer("Sprite", scene.CreateObject("FootBack", hero), "foot");
    rightFoot->gameObject().parent()->localPosition = {0.2f, -0.5f, 0};
    leftFoot->gameObject().parent()->localPosition = {-0.25f, -0.5f, 0};
    look->bodySprite = engine::MakeRef(body);
    look->rightEarSprite = engine::MakeRef(rightEar);
    look->leftEarSprite = engine::MakeRef(leftEar);
    look->rightWingSprite = engine::MakeRef(rightWing);
    look->leftWingSprite = engine::MakeRef(leftWing);
    look->rightFootSprite = engine::MakeRef(rightFoot);
    look->leftFootSprite = engine::MakeRef(leftFoot);
    look->bodies = {{ColorType::Blue, {}, kBlue}, {ColorType::Green, {}, kGreen}, {ColorType::Red, Image("red body"), kRed}};
    for (ColorType c : {ColorType::Blue, ColorType::Green, ColorType::Red}) {
      const std::string colour = NameOf(c);
      look->rightEars.push_back({c, EarType::Long, Image("long " + colour), {0.36f, 0.95f}, {0, 0.4f}});
      look->rightEars.push_back({c, EarType::Round, Image("round " + colour), {0.5f, 0.5f}, {0, 0.16f}});
    }
    look->leftEars = look->rightEars;
    look->rightWings = {{WingType::Bat, Image("bat"), {1.3f, 1.04f}, {-0.55f, 0.39f}},
                        {WingType::Bird, Image("bird"), {1.25f, 1.08f}, {-0.5f, 0.37f}}};
    look->leftWings = look->rightWings;
    look->eatSoundTime = 0.1f;
    look->eatTime = 0.5f;
    look->eatSound = {"sounds/eat.wav", std::make_shared<engine::SoundClip>("sounds/eat.wav", nullptr, 0.3)};
    f.eng->traceSink = [this](const char* type, std::span<const engine::TraceField> fields) {
      std::string line = type;
      for (auto& field : fields) {
        line += " ";
        if (field.kind == engine::TraceField::Kind::String)
          line += std::string(field.s);
        else
          line += std::to_string(field.i);
      }
      trace.push_back(line);
    };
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
  // The trace lines of these types, in order.
  std::vector<std::string> Trace(std::initializer_list<const char*> types) const {
    std::vector<std::string> out;
    for (const std::string& line : trace)
      for (const char* t : types)
        if (line.rfind(std::string(t) + " ", 0) == 0) out.push_back(line);
    return out;
  }
  std::vector<std::string> Errors() const { return Trace({"error"}); }

  testing_support::GameFixture f;
  engine::GameObject* hero;
  engine::GameObject* rig;
  Controller* look;
  engine::Animator* machine = nullptr;
  InvulnerableBehavior* blink;
  SpriteRenderer *body, *face, *rightEar, *leftEar, *rightWing, *leftWing, *rightFoot, *leftFoot;
  std::vector<std::string> trace;

  // The engine goes first: its teardown still traces into `trace`.
  ~LookScene() { f.eng.reset(); }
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
      {{EarType::Round, WingType::None, ColorType::Green}, "body", "round Green", "", kGreen, "", "bird"},
      {{EarType::None, WingType::Bat, ColorType::Red}, "red body", "", "bat", kRed, "round Green", ""},
      {{EarType::Long, WingType::Bird, ColorType::Blue}, "body", "long Blue", "bird", kBlue, "", ""},
      {{EarType::Horns, WingType::Angel, ColorType::Green}, "body", "", "", kGreen, "long Blue", "bird"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.look));
    s.look->SetCombination(c.look);
    EXPECT_EQ(s.look->combination(), c.look);
    EXPECT_EQ(SpriteOf(*s.body), c.body);
    EXPECT_FLOAT_EQ(s.body->color.a, 0.5f);
    ExpectTint(*s.body, c.tint, 1, "body");
    ExpectTint(*s.rightEar, c.tint, 1, "right ear");
    ExpectTint(*s.leftEar, c.tint, s.look->backShade, "left ear");
    ExpectTint(*s.rightFoot, c.tint, 1, "right foot");
    ExpectTint(*s.leftFoot, c.tint, s.look->backShade, "left foot");
    for (SpriteRenderer* ear : {s.rightEar, s.leftEar}) {
      EXPECT_EQ(Visible(*ear), *c.ear != 0);
      EXPECT_FLOAT_EQ(ear->color.a, *c.ear ? 1.0f : 0.0f);
      EXPECT_EQ(SpriteOf(*ear), *c.ear ? c.ear : c.keptEar);
    }
    for (SpriteRenderer* wing : {s.rightWing, s.leftWing}) {
      EXPECT_EQ(Visible(*wing), *c.wing != 0);
      EXPECT_FLOAT_EQ(wing->color.a, *c.wing ? 1.0f : 0.0f);
      EXPECT_EQ(SpriteOf(*wing), *c.wing ? c.wing : c.keptWing);
    }
  }
  // A shown part takes its type's size and hangs from its bone by the type's offset.
  s.look->SetCombination({EarType::Long, WingType::Bat, ColorType::Blue});
  EXPECT_EQ(s.leftEar->size, (engine::Vec2{0.36f, 0.95f}));
  EXPECT_EQ(s.leftEar->gameObject().localPosition, (engine::Vec3{0, 0.4f, 0}));
  EXPECT_EQ(s.rightWing->size, (engine::Vec2{1.3f, 1.04f}));
  EXPECT_EQ(s.rightWing->gameObject().localPosition, (engine::Vec3{-0.55f, 0.39f, 0}));

  // Each side has its own catalogue: a colour's ear on one side only shows on that side.
  std::erase_if(s.look->rightEars, [](const Controller::Ear& e) { return e.color == ColorType::Green; });
  s.look->SetCombination({EarType::Long, WingType::Bat, ColorType::Green});
  EXPECT_EQ(SpriteOf(*s.leftEar), "long Green");
  EXPECT_TRUE(Visible(*s.leftEar));
  EXPECT_FALSE(Visible(*s.rightEar));
}

// A look whose colour has no body is handed on, but the player keeps its layers; the
// colour is reported once (here by the check at start), and nothing is raised into the
// step that shows the look.
TEST(PlayerLookTest, AColourWithoutABodyIsReportedOnceAndLeavesTheLayersAsTheyWere) {
  LookScene s;
  std::vector<CombinationType> handedOn;
  auto& listener = s.hero->AddComponent<engine::Component>();
  auto subscription = s.look->SubscribeLookChanged(listener, [&](const CombinationType& l) { handedOn.push_back(l); });
  const CombinationType shown{EarType::Long, WingType::None, ColorType::Blue};
  s.Begin(shown);
  const CombinationType grey{EarType::Round, WingType::Bat, ColorType::Grey};
  EXPECT_NO_THROW(s.look->SetCombination(grey));
  EXPECT_EQ(handedOn, (std::vector<CombinationType>{shown, grey})) << "handed on before the layers take it";
  EXPECT_EQ(s.look->combination(), shown);
  EXPECT_EQ(SpriteOf(*s.rightEar), "long Blue");
  EXPECT_TRUE(Visible(*s.rightEar));
  EXPECT_FALSE(Visible(*s.rightWing));
  ExpectTint(*s.body, kBlue, 1, "body");
  EXPECT_EQ(s.Errors().size(), 1u) << "only the check at start";

  // A colour taken out of the catalogue after the check is reported where it is shown, once.
  s.look->bodies.erase(s.look->bodies.begin());  // Blue
  s.look->SetCombination(shown);
  s.look->SetCombination(shown);
  ASSERT_EQ(s.Errors().size(), 2u);
  EXPECT_EQ(s.Errors()[1], "error Cannot find body sprite for: Blue AnimationComponentController SetCombination");
}

// The player's start step shows a look without a body: the player still plays.
TEST(PlayerLookTest, AStartLookWithoutABodyLeavesThePlayerPlaying) {
  testing_support::HeadlessRun run("start-look-without-body");
  run.Script(R"({"steps": [{"frame": 2, "press": "Tab"}, {"frame": 30, "press": "Space"}]})");
  ASSERT_EQ(run.Run({"--frames", "60", "--device", "none", "--set",
                     R"(Player/AnimationComponentController.bodies=[{"color": "Blue", "tint": "#4a8fff"}])"}),
            0)
      << run.Stderr();
  const auto errors = run.OfType("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["message"], "Cannot find body sprite for: None, Green, Pink, Purple, Red, Yellow, Grey");
  EXPECT_EQ(run.Find("counter", "timesJumped", 1).size(), 1u) << "the run goes on";
}

// The catalogue is checked once when the scene starts: one error that names every
// colour without a body, and the run goes on (lives lost, the tutorial ended).
TEST(PlayerLookTest, MissingBodiesAreReportedOnceAtStartAndTheFlowKeepsRunning) {
  LookScene s;
  s.Begin({EarType::Long, WingType::None, ColorType::Blue});
  EXPECT_EQ(s.Errors(),
            (std::vector<std::string>{
                "error Cannot find body sprite for: None, Pink, Purple, Yellow, Grey AnimationComponentController Start"}));
  s.f.state->LoseLife();
  s.f.state->SkipTutorial();
  s.f.Step(10);
  EXPECT_EQ(s.f.state->numLives(), s.f.state->maxLives());
  EXPECT_TRUE(s.f.state->tutorialComplete());
  EXPECT_EQ(s.Errors().size(), 1u);
  EXPECT_TRUE(s.look->Started());
}

// Through the shipped machine: the sound on entering the swallow, then the state that
// ends the eat brings jumping back and shows the look, whatever the jump controller
// said meanwhile; a second eat before the end only changes the look it ends with.
TEST(PlayerLookTest, TheShippedMachineEndsEveryEatThroughItsEndStateAndJumpingComesBack) {
  LookScene s;
  const CombinationType start{EarType::Long, WingType::None, ColorType::Blue};
  const CombinationType first{EarType::Round, WingType::Bat, ColorType::Green};
  const CombinationType second{EarType::None, WingType::Bird, ColorType::Red};
  s.Begin(start);
  s.f.state->SetJumpEnabled(true);
  ASSERT_TRUE(s.look->MachineEndsTheEat()) << testing::PrintToString(s.Errors());
  s.trace.clear();

  s.look->StartJump();
  s.f.Step(2);
  s.look->StartEat();
  s.look->SetNextCombination(first);
  EXPECT_FALSE(s.f.state->jumpEnabled);
  s.f.Step(3);
  s.look->StartLand();  // every trigger the jump controller may fire while the eat runs
  s.look->StartJump();
  s.look->StartFly();
  s.look->StartEat();  // a second eat before the first has ended
  s.look->SetNextCombination(second);
  s.look->StartFall();
  s.f.Step(4);  // 0.4375 s into the eat: short of its end (0.5 s after the machine took the trigger)
  EXPECT_TRUE(s.look->eating());
  EXPECT_EQ(s.look->combination(), start);
  EXPECT_FALSE(s.f.state->jumpEnabled);
  EXPECT_EQ(s.machine->CurrentState(), "EatSwallow");
  EXPECT_EQ(s.face->sprite.path.rfind("sprites/creatures/face_chew_", 0), 0u) << "chewing: " << s.face->sprite.path;

  s.f.Step(2);
  EXPECT_FALSE(s.look->eating());
  EXPECT_EQ(s.look->combination(), second);
  EXPECT_FALSE(Visible(*s.rightEar));
  EXPECT_EQ(SpriteOf(*s.rightWing), "bird");
  ExpectTint(*s.body, kRed, 1, "body");
  EXPECT_TRUE(s.f.state->jumpEnabled);
  EXPECT_EQ(s.face->sprite.path, "sprites/creatures/face.png") << "the face back as it was";
  for (const char* trigger : Controller::kTriggers)
    EXPECT_FALSE(s.machine->IsTriggerSet(trigger)) << trigger << " is left over from the eat";
  s.f.Step();
  EXPECT_EQ(s.machine->CurrentState(), "Fall") << "eaten in the air, the player falls on";

  EXPECT_EQ(s.Trace({"state", "flag", "sound", "look"}),
            (std::vector<std::string>{"state Hero Rise", "flag jumpEnabled 0", "state Hero EatGulp",
                                      "state Hero EatSwallow", "sound Hero sounds/eat.wav", "state Hero EatEnd",
                                      "flag jumpEnabled 1", "look Hero None Bird Red", "state Hero Fall"}));
  EXPECT_TRUE(s.Errors().empty()) << testing::PrintToString(s.Errors());
}

// A machine whose eat states can be left on a trigger, one without an end, or one not
// running (hidden): reported once, and the eat ends on the controller's timer.
TEST(PlayerLookTest, AnEatNeverLeavesJumpingOffWhenTheMachineCannotEndIt) {
  struct Case {
    const char* what;
    std::function<void(LookScene&)> spoil;
    const char* report;  // "" when nothing is wrong with the data
  };
  const Case cases[] = {
      {"a way out on Land",
       [](LookScene& s) {
         s.machine->transitions.push_back({{"EatSwallow"}, "Idle", {{"Land"}}, false, 1});
       },
       "The player's animator can leave the eat state \"EatSwallow\" for \"Idle\" before the eat ends; eat states "
       "may only move on by exit time: its eats end on a timer"},
      {"a way out on Fall",
       [](LookScene& s) {
         s.machine->transitions.push_back({{"EatGulp"}, "Fall", {{"Fall"}}, false, 1});
       },
       "The player's animator can leave the eat state \"EatGulp\" for \"Fall\" before the eat ends; eat states "
       "may only move on by exit time: its eats end on a timer"},
      {"no end",
       [](LookScene& s) {
         s.machine->states[6].behaviours.clear();
         std::erase_if(s.machine->transitions, [](const engine::AnimatorTransition& t) { return t.from[0] == "EatEnd"; });
       },
       "The player's animator stays in the eat state \"EatEnd\" for good: its eats end on a timer"},
      {"a trigger missing",
       [](LookScene& s) {
         std::erase_if(s.machine->parameters, [](const engine::AnimatorParameter& p) { return p.name == "Fly"; });
         std::erase_if(s.machine->transitions, [](const engine::AnimatorTransition& t) { return t.to == "Hover"; });
       },
       "The player's animator has no trigger \"Fly\": its eats end on a timer"},
      {"no machine", [](LookScene& s) { s.look->animator = {}; },
       "The player's look has no animator: its eats end on a timer"},
      {"a hidden machine", [](LookScene&) {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LookScene s;
    c.spoil(s);
    s.look->bodies.push_back({ColorType::None, {}, kBlue});
    for (ColorType colour : {ColorType::Pink, ColorType::Purple, ColorType::Yellow, ColorType::Grey})
      s.look->bodies.push_back({colour, {}, kBlue});
    s.Begin({EarType::Long, WingType::None, ColorType::Blue});
    if (*c.report) {
      ASSERT_EQ(s.Errors().size(), 1u);
      EXPECT_EQ(s.Errors()[0], std::string("error ") + c.report + " AnimationComponentController Start");
    } else {
      EXPECT_TRUE(s.Errors().empty()) << s.Errors()[0];
      s.machine->enabled = false;
    }
    s.f.state->SetJumpEnabled(true);
    s.look->StartEat();
    s.look->SetNextCombination({EarType::Round, WingType::Bat, ColorType::Green});
    s.look->StartLand();
    s.look->StartFall();
    s.f.Step(7);
    if (!*c.report) s.machine->enabled = true;  // running again mid-eat: the timer still ends this eat
    s.f.Step(1);
    EXPECT_TRUE(s.f.state->jumpEnabled);
    EXPECT_FALSE(s.look->eating());
    EXPECT_EQ(s.look->combination(), (CombinationType{EarType::Round, WingType::Bat, ColorType::Green}));
    EXPECT_EQ(s.Trace({"sound"}), (std::vector<std::string>{"sound Hero sounds/eat.wav"}));
  }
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
        EXPECT_FALSE(Visible(*s.rightEar)) << "frame " << frame;
        EXPECT_FALSE(Visible(*s.leftEar)) << "frame " << frame;
        lowestWing = std::min(lowestWing, s.rightWing->color.a);
      } else {
        EXPECT_FALSE(Visible(*s.rightWing)) << "frame " << frame;
      }
      lowestBody = std::min(lowestBody, s.body->color.a);
    }
    EXPECT_FALSE(s.blink->IsInvulnerable());
    EXPECT_FLOAT_EQ(lowestBody, downAlpha) << "the body blinks";
    EXPECT_LT(lowestWing, 0.5f) << "a wing shown during the blink blinks too";
    EXPECT_FLOAT_EQ(s.body->color.a, 1);
    EXPECT_FLOAT_EQ(s.rightWing->color.a, 1);
    EXPECT_TRUE(Visible(*s.leftWing));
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
  EXPECT_GT(s.rightFoot->gameObject().parent()->localPosition.y, -0.5f) << "feet drawn up";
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
  EXPECT_NEAR(s.rightFoot->gameObject().parent()->localPosition.y, -0.5f, 0.01f);
  EXPECT_EQ(s.hero->localPosition, heroAt) << "the player's own object belongs to the jump controller";
  EXPECT_EQ(s.hero->localRotation, 0);

  // The motion runs on scaled time: a stopped clock holds the pose.
  const engine::Vec3 held = s.rig->localPosition;
  s.f.eng->SetTimeScale(0);
  s.f.Step(5);
  EXPECT_EQ(s.rig->localPosition, held);
}

// A lost life: the layers flash and the rig is thrown back, the view shakes, and all of
// it settles where it was. An eat: a "+1" rises from above the player, fades and hides.
TEST(PlayerLookTest, AHitFlashesKnocksBackAndShakesAndAnEatRaisesAPlusOne) {
  LookScene s;
  auto& camera = s.f.eng->scene().CreateObject("Camera");
  camera.localPosition = {0, 0, -10};
  auto& shake = camera.AddComponent<engine::CameraShake>();
  auto& label = s.f.eng->scene().CreateObject("EatLabel").AddComponent<SpriteRenderer>();
  s.look->eatLabel = engine::MakeRef(&label);
  s.Begin({EarType::Long, WingType::None, ColorType::Blue});
  const engine::Vec3 rigAt = s.rig->localPosition;
  EXPECT_FALSE(label.enabled) << "hidden until an eat";

  s.f.state->LoseLife();
  s.f.Step();
  EXPECT_GT(s.body->color.g, kBlue.g + 0.2f) << "flashing towards white";
  EXPECT_LT(s.rig->localPosition.x, rigAt.x - 0.05f) << "thrown back";
  EXPECT_TRUE(shake.Shaking());
  EXPECT_NE(camera.localPosition, (engine::Vec3{0, 0, -10}));
  s.f.Step(8);  // half a second
  ExpectTint(*s.body, kBlue, 1, "the flash is over");
  EXPECT_NEAR(s.rig->localPosition.x, rigAt.x, 1e-4f);
  EXPECT_FALSE(shake.Shaking());
  EXPECT_EQ(camera.localPosition, (engine::Vec3{0, 0, -10}));

  s.f.state->CompleteTutorial(false);  // lives back up: no hit
  s.f.Step();
  EXPECT_FALSE(shake.Shaking());

  s.look->StartEat();
  s.look->SetNextCombination({EarType::Long, WingType::None, ColorType::Green});
  s.f.Step();
  EXPECT_TRUE(label.enabled);
  const float y0 = label.gameObject().Position().y;
  EXPECT_GT(y0, s.hero->Position().y + 0.5f) << "above the player";
  s.f.Step(4);
  EXPECT_GT(label.gameObject().Position().y, y0 + 0.3f) << "rising";
  EXPECT_FLOAT_EQ(label.color.a, 1);
  s.f.Step(5);
  EXPECT_LT(label.color.a, 0.9f) << "fading";
  s.f.Step(4);
  EXPECT_FALSE(label.enabled);
}

}  // namespace
}  // namespace game
