// The animation state machine: triggers consumed in its own update, exit times of the
// three kinds of clip, bool and integer conditions, variants, state behaviours, the
// trace of state entries and the errors of bad data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation/animator.h"
#include "engine/animation/skeleton_animation.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "engine/settings/json_settings.h"

namespace engine {
namespace {

// Records each entry of its state, and throws on one if asked.
class Recorder : public StateBehaviour {
 public:
  // The machine creates its behaviours itself from their registered name, so a test has no
  // instance to ask. The log and the fail switch are therefore static, shared by all recorders,
  // and each new Machine resets them.
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  static bool& Fail() {
    static bool fail = false;
    return fail;
  }
  void StateEntered(Animator& animator, std::string_view state) override {
    // Logged before the throw, so a failing entry is still recorded.
    Log().push_back(animator.gameObject().name() + ":" + std::string(state));
    if (Fail()) throw InvalidOperationError("recorder failed");
  }
};

// Registered like the Recorder but not a StateBehaviour, for the bad-data case where a state names
// the wrong kind of component.
class NotABehaviour : public Component {};

// A single white pixel is enough, since the tests tell images apart by the path, which is the
// given name.
Asset<Sprite> Image(const std::string& name) {
  return {name, Sprite::FromPixels(1, 1, {255, 255, 255, 255}, name)};
}

// A machine read from JSON on an object "Hero", 0.1 s frames.
struct Machine {
  // Reads the settings but does not start the machine; that happens in the first Step. In between,
  // a test can still add what JSON alone does not give it here, such as a skeleton, renderers,
  // frames or another trace sink.
  explicit Machine(const std::string& json) {
    EngineConfig config;
    config.fixedFrameLength = 0.1;
    auto registry = std::make_shared<Registry>();
    registry->Register<Recorder>("Recorder");
    registry->Register<NotABehaviour>("NotABehaviour");
    eng = std::make_unique<Engine>(config, std::make_unique<NullPlatform>(), registry);
    // Keeps state entries only and joins their strings with a space, giving lines such as "Hero
    // Idle".
    eng->traceSink = [this](const char* type, std::span<const TraceField> fields) {
      if (std::string(type) != "state") return;
      std::string line;
      for (auto& f : fields) line += (line.empty() ? "" : " ") + std::string(f.s);
      entries.push_back(line);
    };
    SetLogToStderr(false);
    hero = &eng->scene().CreateObject("Hero");
    animator = &hero->AddComponent<Animator>();
    ReadSettings(*animator, nlohmann::json::parse(json), "test", "", nullptr, nullptr);
    Recorder::Log().clear();
    Recorder::Fail() = false;
  }
  ~Machine() { SetLogToStderr(true); }
  // The 0 passed to Frame does not stop time: the fixed frame length makes each frame 0.1 s, so
  // Step(3) is 0.3 s.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) eng->Frame(0);
  }
  std::string State() const { return std::string(animator->CurrentState()); }

  std::unique_ptr<Engine> eng;
  GameObject* hero;
  Animator* animator;
  std::vector<std::string> entries;  // "object state" of each traced entry
};

// The parameters have no type and act as triggers. Idle and Rise wait for triggers, while Chew and
// Swallow leave by exit time alone: Chew after 0.3 s, Swallow, which has no length, at its next
// update.
const char* const kJumper = R"({
  "parameters": [{"name": "Jump"}, {"name": "Land"}, {"name": "Eat"}],
  "states": [{"name": "Idle"}, {"name": "Rise"}, {"name": "Chew", "length": 0.3, "behaviours": ["Recorder"]},
             {"name": "Swallow", "behaviours": ["Recorder"]}],
  "transitions": [
    {"from": ["Idle"], "to": "Rise", "conditions": [{"parameter": "Jump"}]},
    {"from": ["Rise"], "to": "Idle", "conditions": [{"parameter": "Land"}]},
    {"from": ["Idle", "Rise"], "to": "Chew", "conditions": [{"parameter": "Eat"}]},
    {"from": ["Chew"], "to": "Swallow", "hasExitTime": true},
    {"from": ["Swallow"], "to": "Idle", "hasExitTime": true}
  ]})";

// SetTrigger only marks the parameter. The machine looks at it in its next update and clears it
// when it takes a transition that waits for it.
TEST(AnimatorTest, ATriggerWaitsForTheMachinesUpdateAndIsConsumedThereOnly) {
  Machine m(kJumper);
  m.Step();
  EXPECT_EQ(m.State(), "Idle");

  m.animator->SetTrigger("Jump");
  EXPECT_EQ(m.State(), "Idle") << "firing a trigger moves nothing by itself";
  EXPECT_TRUE(m.animator->IsTriggerSet("Jump"));
  m.Step();
  EXPECT_EQ(m.State(), "Rise");
  EXPECT_FALSE(m.animator->IsTriggerSet("Jump")) << "the transition consumed it";

  // A trigger that no way out of the state waits for stays set until it is used or reset.
  m.animator->SetTrigger("Jump");
  // Rise can be left by Land or Eat only, so Jump stays set through three updates. Back in Idle it
  // would fire at once, hence the reset before the next step.
  m.Step(3);
  EXPECT_EQ(m.State(), "Rise");
  EXPECT_TRUE(m.animator->IsTriggerSet("Jump"));
  m.animator->SetTrigger("Land");
  m.Step();
  EXPECT_EQ(m.State(), "Idle");
  m.animator->ResetTrigger("Jump");
  m.Step();
  EXPECT_EQ(m.State(), "Idle") << "a reset trigger is gone";

  // One transition per update: the left-over trigger waits for the next.
  m.animator->SetTrigger("Jump");
  // From Idle only Jump leads on, although both are set. The first update consumes it and enters
  // Rise; Land is still there for the second update, which goes back to Idle.
  m.animator->SetTrigger("Land");
  m.Step();
  EXPECT_EQ(m.State(), "Rise");
  m.Step();
  EXPECT_EQ(m.State(), "Idle");
  EXPECT_EQ(m.entries, (std::vector<std::string>{"Hero Idle", "Hero Rise", "Hero Idle", "Hero Rise", "Hero Idle"}));
}

// Time in a state counts from the update that entered it, so Chew is left in the third update
// after its entry.
TEST(AnimatorTest, ExitTimeWaitsForTheStatesLengthAndBehavioursHearEachEntry) {
  Machine m(kJumper);
  m.Step();
  m.animator->SetTrigger("Eat");
  m.Step();  // enters Chew (0.3 s)
  EXPECT_EQ(m.State(), "Chew");
  EXPECT_EQ(Recorder::Log(), (std::vector<std::string>{"Hero:Chew"}));
  m.Step(2);  // 0.2 s in: just short
  EXPECT_EQ(m.State(), "Chew");
  m.Step();  // 0.3 s
  EXPECT_EQ(m.State(), "Swallow");
  m.Step();  // a state without length ends at its first update
  EXPECT_EQ(m.State(), "Idle");
  EXPECT_EQ(Recorder::Log(), (std::vector<std::string>{"Hero:Chew", "Hero:Swallow"}));
  // The behaviours live on the machine's object, one per state that names one.
  std::vector<Recorder*> made;
  // Only Chew and Swallow name a Recorder, so two are expected.
  m.hero->GetComponentsInChildren(made);
  EXPECT_EQ(made.size(), 2u);
}

// The five steps are: enter Chew, two updates within its 0.3 s, enter Swallow, return to Idle. The
// recorder throws on both entries, which gives two errors, and neither keeps the machine from
// moving on.
TEST(AnimatorTest, AFailingBehaviourIsReportedAndTheMachineGoesOn) {
  Machine m(kJumper);
  m.Step();
  Recorder::Fail() = true;
  m.animator->SetTrigger("Eat");
  m.Step(5);
  EXPECT_EQ(m.State(), "Idle");
  EXPECT_EQ(m.eng->ErrorCount(), 2);
}

// Exit time is a fraction of the state's length, which comes from the clip. Wave takes 0.8 s from
// the skeleton and leaves at 0.5 of it, after 0.4 s. Blink has three frames of 0.2 s, so 0.6 s,
// and with no exitTime given it plays to its end.
TEST(AnimatorTest, SkeletonAndSpriteFrameClipsPlayOnEntryAndSetTheExitTime) {
  Machine m(R"({
    "parameters": [{"name": "Go"}],
    "states": [{"name": "Rest"}, {"name": "Wave", "skeletonClip": "Wave", "loop": false},
               {"name": "Blink", "frameTime": 0.2, "loop": false}],
    "transitions": [{"from": ["Rest"], "to": "Wave", "conditions": [{"parameter": "Go"}]},
                    {"from": ["Wave"], "to": "Blink", "hasExitTime": true, "exitTime": 0.5},
                    {"from": ["Blink"], "to": "Rest", "hasExitTime": true}]})");
  auto& skeleton = m.hero->AddComponent<SkeletonAnimation>();
  skeleton.animations = {{"Wave", 0.8f, {}}};
  auto& face = m.eng->scene().CreateObject("Face", m.hero).AddComponent<SpriteRenderer>();
  m.animator->skeleton = MakeRef(&skeleton);
  m.animator->spriteRenderer = MakeRef(&face);
  // Index 2 is Blink, by the order of the states in the JSON above; moving a state there means
  // changing the index here.
  m.animator->states[2].frames = {Image("open"), Image("half"), Image("shut")};
  m.Step();
  EXPECT_FLOAT_EQ(m.animator->StateLength("Wave"), 0.8f);
  EXPECT_FLOAT_EQ(m.animator->StateLength("Blink"), 0.6f);

  m.animator->SetTrigger("Go");
  m.Step();
  EXPECT_EQ(skeleton.CurrentAnimationName(), "Wave");
  m.Step(3);  // 0.3 s of 0.8: short of half
  EXPECT_EQ(m.State(), "Wave");
  m.Step();  // 0.4 s: half
  EXPECT_EQ(m.State(), "Blink");
  EXPECT_EQ(face.sprite->path(), "open");
  // Each image lasts two steps: "open" from the entry, "half" from 0.2 s, "shut" from 0.4 s, and
  // at 0.6 s the state ends.
  m.Step(2);
  EXPECT_EQ(face.sprite->path(), "half");
  m.Step(2);
  EXPECT_EQ(face.sprite->path(), "shut");
  m.Step(2);
  EXPECT_EQ(m.State(), "Rest");
  EXPECT_EQ(face.sprite->path(), "shut") << "a state without frames leaves the sprite";
}

// A transition needs all its conditions at once. DoodadType 0 satisfies neither way out of Pick, 1
// would lead to Rock and 2 passes "Greater than 1" to Flower. A Bool condition without a mode
// wants true, and IfNot wants false.
TEST(AnimatorTest, BoolAndIntegerConditionsAndVariantsByAnInteger) {
  Machine m(R"({
    "parameters": [{"name": "Grounded", "type": "Bool", "value": 1}, {"name": "DoodadType", "type": "Int"},
                   {"name": "Done"}],
    "states": [{"name": "Pick"}, {"name": "Rock"}, {"name": "Flower"}, {"name": "Fall"}, {"name": "Stand"}],
    "transitions": [
      {"from": ["Pick"], "to": "Rock", "conditions": [{"parameter": "DoodadType", "mode": "Equals", "value": 1}]},
      {"from": ["Pick"], "to": "Flower", "conditions": [{"parameter": "DoodadType", "mode": "Greater", "value": 1}]},
      {"from": ["Rock", "Flower"], "to": "Fall",
       "conditions": [{"parameter": "Done"}, {"parameter": "Grounded", "mode": "IfNot"}]},
      {"from": ["Rock", "Flower"], "to": "Stand", "conditions": [{"parameter": "Done"}, {"parameter": "Grounded"}]}
    ]})");
  auto& sprite = m.eng->scene().CreateObject("Doodad", m.hero).AddComponent<SpriteRenderer>();
  const Asset<Sprite> bush = Image("bush");
  // All three variants write to the same renderer, and the one whose value equals DoodadType
  // supplies the sprite.
  for (int type = 0; type < 3; ++type) {
    AnimatorVariant v;
    v.parameter = "DoodadType";
    v.value = type;
    v.renderer = MakeRef(&sprite);
    v.sprite = Image("doodad " + std::to_string(type));
    m.animator->variants.push_back(v);
  }
  m.Step();
  EXPECT_EQ(m.State(), "Pick") << "DoodadType 0 matches no way out";
  EXPECT_EQ(sprite.sprite->path(), "doodad 0");

  m.animator->SetInteger("DoodadType", 2);
  EXPECT_EQ(m.animator->GetInteger("DoodadType"), 2);
  m.Step();
  EXPECT_EQ(m.State(), "Flower");
  EXPECT_EQ(sprite.sprite->path(), "doodad 2");

  m.animator->SetBool("Grounded", false);
  // Both ways out of Flower wait for Done, so Grounded alone decides between Fall and Stand.
  m.animator->SetTrigger("Done");
  m.Step();
  EXPECT_EQ(m.State(), "Fall");
  EXPECT_FALSE(m.animator->GetBool("Grounded"));
}

// Reading the settings accepts all of these; the machine checks them when it starts. Two frames
// are played to show that the error is reported once and not again in each frame.
TEST(AnimatorTest, BadDataIsOneNamedErrorAndTheMachineDoesNotRun) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"states": []})", "Animator on Hero: no states"},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "Animator on Hero: two states are named \"A\""},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": ["A"], "to": "B"}]})",
       "Animator on Hero: a transition goes to the unknown state \"B\""},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": ["C"], "to": "A"}]})",
       "Animator on Hero: a transition comes from the unknown state \"C\""},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": ["A"], "to": "A", "conditions": [{"parameter": "Go"}]}]})",
       "Animator on Hero: the transition to \"A\" waits for the unknown parameter \"Go\""},
      {R"({"parameters": [{"name": "N", "type": "Int"}], "states": [{"name": "A"}],
           "transitions": [{"from": ["A"], "to": "A", "conditions": [{"parameter": "N"}]}]})",
       "Animator on Hero: the transition to \"A\" compares the integer \"N\" in a way that does not fit it"},
      {R"({"states": [{"name": "A", "skeletonClip": "Walk"}]})",
       "Animator on Hero: state \"A\" plays the skeleton clip \"Walk\", which needs a skeleton"},
      {R"({"states": [{"name": "A", "frames": [null]}]})",
       "Animator on Hero: state \"A\" shows sprite frames but there is no spriteRenderer"},
      {R"({"states": [{"name": "A", "behaviours": ["Nope"]}]})", "Animator state \"A\": unknown behaviour \"Nope\""},
      {R"({"states": [{"name": "A", "behaviours": ["NotABehaviour"]}]})",
       "Animator state \"A\": \"NotABehaviour\" is not a state behaviour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Machine m(c.json);
    std::string logged;
    // Replaces the sink set by Machine, before the first frame, so the start error is caught. The
    // message is the first field of an error record.
    m.eng->traceSink = [&](const char* type, std::span<const TraceField> fields) {
      if (std::string(type) == "error") logged = std::string(fields[0].s);
    };
    m.Step(2);
    EXPECT_EQ(logged, c.message);
    EXPECT_EQ(m.eng->ErrorCount(), 1);
    EXPECT_FALSE(m.animator->Running());
  }
  // Parameters by a wrong name or type.
  Machine m(kJumper);
  m.Step();
  EXPECT_THROW(m.animator->SetTrigger("Fly"), InvalidOperationError);
  EXPECT_THROW(m.animator->SetInteger("Jump", 1), InvalidOperationError);
}

// A decoration written as scene data: its sprite chosen by "DoodadType", set from outside.
TEST(AnimatorTest, VariantsAreSceneDataAndFollowTheirInteger) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("chomp-animator-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  // Two shipped images are copied in, so the scene loads real files from an asset root of its own.
  for (const char* png : {"puff.png", "spark.png"})
    fs::copy_file(fs::path(CHOMP_ASSET_DIR) / "sprites/creatures" / png, dir / png, fs::copy_options::overwrite_existing);
  std::ofstream(dir / "scenes/doodad.json") << R"({"name": "doodad", "objects": [
    {"name": "Doodad", "components": [
      {"type": "SpriteRenderer"},
      {"type": "Animator", "parameters": [{"name": "DoodadType", "type": "Int", "value": 1}],
       "states": [{"name": "Still"}],
       "variants": [{"parameter": "DoodadType", "value": 0, "renderer": ".", "sprite": "puff.png"},
                    {"parameter": "DoodadType", "value": 1, "renderer": ".", "sprite": "spark.png"}]}
    ]}]})";
  EngineConfig config;
  config.assetRoot = dir.string();
  config.fixedFrameLength = 0.1;
  // With no game registry here, each component type the scene file names has to be registered
  // under that name.
  auto registry = std::make_shared<Registry>();
  registry->Register<SpriteRenderer>("SpriteRenderer");
  registry->Register<Animator>("Animator");
  Engine eng(config, std::make_unique<NullPlatform>(), registry);
  eng.LoadScene("scenes/doodad.json");
  eng.Frame(0);
  GameObject* doodad = eng.scene().Find("Doodad");
  auto* sprite = doodad->GetComponent<SpriteRenderer>();
  // The scene sets DoodadType to 1, so the first frame already shows the second variant.
  EXPECT_EQ(sprite->sprite->path(), "spark.png");
  doodad->GetComponent<Animator>()->SetInteger("DoodadType", 0);
  EXPECT_EQ(sprite->sprite->path(), "spark.png") << "the machine applies it in its own update";
  eng.Frame(0);
  EXPECT_EQ(sprite->sprite->path(), "puff.png");
  fs::remove_all(dir);
}

// An inactive object gets no updates, yet its animator still accepts triggers and keeps them.
// Jump, set while hidden, survives three frames and is used in the first update after the object
// is shown again.
TEST(AnimatorTest, AHiddenMachineHoldsItsStateAndItsTriggers) {
  Machine m(kJumper);
  m.Step();
  m.hero->SetActive(false);
  m.animator->SetTrigger("Jump");
  m.Step(3);
  EXPECT_FALSE(m.animator->Running());
  EXPECT_EQ(m.State(), "Idle");
  m.hero->SetActive(true);
  m.Step();
  EXPECT_EQ(m.State(), "Rise");
}

}  // namespace
}  // namespace engine
