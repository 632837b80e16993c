// Settings declared once and filled from scene files; scene reload.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "engine/scene/template.h"
#include "engine/settings/json_settings.h"

namespace {

namespace fs = std::filesystem;

enum class Mood { Calm = 0, Hungry = 1 };
std::span<const char* const> EnumNames(Mood) {
  static constexpr const char* n[] = {"Calm", "Hungry"};
  return n;
}

struct Leg {
  float length = 1;
  int joints = 2;
  void VisitSettings(engine::SettingsVisitor& v) {
    v("length", length);
    v("joints", joints);
  }
};

struct Beast : engine::Component {
  float speed = 1.5f;
  int lives = 3;
  bool hungry = false;
  std::string name = "none";
  engine::Vec2 home{1, 2};
  engine::Color tint;
  Mood mood = Mood::Calm;
  std::vector<Leg> legs;
  std::shared_ptr<Leg> spare;
  engine::Ref<engine::GameObject> friendObject;
  engine::Ref<Beast> rival;
  void VisitSettings(engine::SettingsVisitor& v) override {
    v("speed", speed);
    v("lives", lives);
    v("hungry", hungry);
    v("name", name);
    v("home", home);
    v("tint", tint);
    v("mood", mood);
    v("legs", legs);
    v("spare", spare);
    v("friendObject", friendObject);
    v("rival", rival);
  }
};

struct SceneFiles : ::testing::Test {
  SceneFiles() {
    dir = fs::temp_directory_path() / ("chomp-scene-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "scenes");
    registry->Register<Beast>("Beast");
    engine::SetLogToStderr(false);
  }
  ~SceneFiles() override {
    fs::remove_all(dir);
    engine::SetLogToStderr(true);
  }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  std::unique_ptr<engine::Engine> MakeEngine() {
    engine::EngineConfig c;
    c.assetRoot = dir.string();
    c.fixedFrameLength = 0.02;
    return std::make_unique<engine::Engine>(c, std::make_unique<engine::NullPlatform>(), registry);
  }
  // The message of the error that loading `scene` raises.
  std::string LoadError(const std::string& scene) {
    Write("scenes/bad.json", scene);
    auto eng = MakeEngine();
    try {
      eng->LoadScene("scenes/bad.json");
    } catch (const engine::InvalidOperationError& e) {
      EXPECT_TRUE(eng->scene().objects().empty()) << "a failed load leaves nothing behind";
      return e.what();
    }
    return "(no error)";
  }
  fs::path dir;
  std::shared_ptr<engine::Registry> registry = std::make_shared<engine::Registry>();
};

TEST_F(SceneFiles, FillsEveryKindOfSettingAndResolvesReferencesAfterTheWholeScene) {
  Write("scenes/s.json", R"({"name": "s", "objects": [
    {"name": "A", "position": [1, 2], "components": [{"type": "Beast", "speed": 4, "lives": 7, "hungry": true,
      "name": "Gulp", "home": [3, 4], "tint": "#ff000080", "mood": "Hungry",
      "legs": [{"length": 2}, {"joints": 5}], "spare": {"length": 9},
      "friendObject": "B/Child", "rival": "B", "//": "a comment"}]},
    {"name": "B", "components": [{"type": "Beast"}], "children": [{"name": "Child", "active": false}]}
  ]})");
  auto eng = MakeEngine();
  eng->LoadScene("scenes/s.json");
  auto* a = eng->scene().Find("A")->GetComponent<Beast>();
  EXPECT_FLOAT_EQ(a->speed, 4);
  EXPECT_EQ(a->lives, 7);
  EXPECT_TRUE(a->hungry);
  EXPECT_EQ(a->name, "Gulp");
  EXPECT_EQ(a->home, (engine::Vec2{3, 4}));
  EXPECT_NEAR(a->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(a->mood, Mood::Hungry);
  ASSERT_EQ(a->legs.size(), 2u);
  EXPECT_FLOAT_EQ(a->legs[0].length, 2);
  EXPECT_EQ(a->legs[0].joints, 2);  // absent: default kept
  EXPECT_EQ(a->legs[1].joints, 5);
  ASSERT_TRUE(a->spare);
  EXPECT_FLOAT_EQ(a->spare->length, 9);
  EXPECT_EQ(a->friendObject.Get(), eng->scene().Find("B/Child"));
  EXPECT_EQ(a->rival.Get(), eng->scene().Find("B")->GetComponent<Beast>());
  auto* b = eng->scene().Find("B")->GetComponent<Beast>();
  EXPECT_FLOAT_EQ(b->speed, 1.5f);  // defaults stay

  // The same declaration writes the settings back out.
  const auto out = engine::WriteSettings(*a);
  EXPECT_EQ(out["mood"], "Hungry");
  EXPECT_EQ(out["friendObject"], "B/Child");
  EXPECT_EQ(out["legs"][1]["joints"], 5);
}

TEST_F(SceneFiles, BadDataNamesTheFileAndTheJsonPath) {
  const std::string head = R"({"objects": [{"name": "A", "components": [)";
  const std::string tail = "]}]}";
  struct Case {
    std::string component;
    std::string message;
  } cases[] = {
      {R"({"type": "Bird"})", "scenes/bad.json: /objects/0/components/0/type: unknown component type \"Bird\""},
      {R"({"type": "Beast", "sped": 1})", "scenes/bad.json: /objects/0/components/0/sped: unknown field \"sped\""},
      {R"({"type": "Beast", "speed": "fast"})", "scenes/bad.json: /objects/0/components/0/speed: expected a number"},
      {R"({"type": "Beast", "lives": 2.5})", "scenes/bad.json: /objects/0/components/0/lives: expected an integer"},
      {R"({"type": "Beast", "legs": [{"length": 1, "toes": 3}]})",
       "scenes/bad.json: /objects/0/components/0/legs/0/toes: unknown field \"toes\""},
      {R"({"type": "Beast", "mood": "Sleepy"})",
       "scenes/bad.json: /objects/0/components/0/mood: unknown value \"Sleepy\" (expected one of: Calm, Hungry)"},
      {R"({"type": "Beast", "rival": "Nobody"})", "scenes/bad.json: /objects/0/components/0/rival: no scene object \"Nobody\""},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(head + c.component + tail), c.message) << c.component;
  EXPECT_EQ(LoadError(R"({"objects": [{"name": "A", "colour": 1}]})"),
            "scenes/bad.json: /objects/0/colour: unknown field \"colour\"");
}

TEST_F(SceneFiles, CommandLineOverrideChangesOneDeclaredField) {
  Write("scenes/s.json", R"({"objects": [{"name": "A", "components": [{"type": "Beast", "speed": 4}]}]})");
  auto eng = MakeEngine();
  eng->overrides.push_back(engine::SettingOverride::Parse("A/Beast.lives=9"));
  eng->LoadScene("scenes/s.json");
  auto* a = eng->scene().Find("A")->GetComponent<Beast>();
  EXPECT_EQ(a->lives, 9);
  EXPECT_FLOAT_EQ(a->speed, 4);

  auto bad = MakeEngine();
  bad->overrides.push_back(engine::SettingOverride::Parse("A/Beast.lifes=9"));
  EXPECT_THROW(bad->LoadScene("scenes/s.json"), engine::InvalidOperationError);
  EXPECT_THROW(engine::SettingOverride::Parse("A.lives=9"), engine::InvalidOperationError);
}

// An array on the command line is the whole array: its elements start from their defaults,
// not from the scene's elements at the same index. A record still changes only what it names.
TEST_F(SceneFiles, CommandLineArrayReplacesTheScenesArray) {
  Write("scenes/s.json", R"({"objects": [{"name": "A", "components": [{"type": "Beast",
    "legs": [{"length": 5, "joints": 7}, {"length": 6, "joints": 8}], "spare": {"length": 3, "joints": 4}}]}]})");
  auto eng = MakeEngine();
  eng->overrides.push_back(engine::SettingOverride::Parse(R"(A/Beast.legs=[{"length": 9}])"));
  eng->overrides.push_back(engine::SettingOverride::Parse(R"(A/Beast.spare={"length": 2})"));
  eng->LoadScene("scenes/s.json");
  auto* a = eng->scene().Find("A")->GetComponent<Beast>();
  ASSERT_EQ(a->legs.size(), 1u);
  EXPECT_FLOAT_EQ(a->legs[0].length, 9);
  EXPECT_EQ(a->legs[0].joints, 2) << "the element starts from Leg's defaults";
  ASSERT_TRUE(a->spare);
  EXPECT_FLOAT_EQ(a->spare->length, 2);
  EXPECT_EQ(a->spare->joints, 4) << "a record keeps the fields the override leaves out";
}

TEST_F(SceneFiles, TemplatesAreCopiedAndReloadKeepsPersistentObjects) {
  Write("t.json", R"({"name": "Pup", "components": [{"type": "Beast", "rival": "."}],
                      "children": [{"name": "Tail", "position": [1, 0]}]})");
  Write("scenes/s.json", R"({"name": "s", "objects": [
    {"name": "Keeper", "persistent": true, "components": [{"type": "Beast"}]},
    {"name": "Home", "position": [10, 0]},
    {"template": "t.json", "name": "Pup1", "position": [0, 5]}]})");
  auto eng = MakeEngine();
  eng->LoadScene("scenes/s.json");
  auto* pup1 = eng->scene().Find("Pup1");
  ASSERT_NE(pup1, nullptr);
  EXPECT_EQ(pup1->GetComponent<Beast>()->rival.Get(), pup1->GetComponent<Beast>());  // "." is the copy itself

  auto tmpl = eng->assets().Load<engine::Template>("t.json");
  auto& home = *eng->scene().Find("Home");
  auto& pup2 = eng->scene().Instantiate(*tmpl, {12, 1, 0}, 0, &home);
  EXPECT_EQ(pup2.parent(), &home);
  EXPECT_EQ(pup2.Position(), (engine::Vec3{12, 1, 0}));
  EXPECT_EQ(pup2.FindChild("Tail")->Position(), (engine::Vec3{13, 1, 0}));

  Beast* keeper = eng->scene().Find("Keeper")->GetComponent<Beast>();
  keeper->lives = 42;
  eng->RequestSceneReload();
  eng->Frame(0);
  // The keeper lives on untouched; the reloaded scene brings its own fresh copy as well.
  EXPECT_EQ(eng->scene().Find("Keeper")->GetComponent<Beast>(), keeper);
  EXPECT_EQ(keeper->lives, 42);
  EXPECT_EQ(eng->scene().FindObjectsOfType<Beast>().size(), 3u);  // keeper, its copy, Pup1
  EXPECT_EQ(eng->scene().Find("Home")->children().size(), 0u);
}

}  // namespace
