// Settings declared once and filled from scene files; scene reload.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/engine.h"
#include "engine/engine_components.h"
#include "engine/platform/null_platform.h"
#include "engine/scene/level_grid.h"
#include "engine/scene/template.h"
#include "engine/settings/json_file.h"
#include "engine/settings/json_settings.h"
#include "engine/ui/selectable.h"
#include "support/portable.h"

namespace {

namespace fs = std::filesystem;

// The values are also positions in the list that EnumNames returns, so a new mood needs its name
// at the same index.
enum class Mood { Calm = 0, Hungry = 1 };
// The argument only selects the overload for the enum type. The array is static, so the returned
// span stays valid after the call.
std::span<const char* const> EnumNames(Mood) {
  static constexpr const char* n[] = {"Calm", "Hungry"};
  return n;
}

// A plain record, not a component, used as an array element and behind a pointer. Its initializers
// are the defaults for fields that a file leaves out; the tests count on 1 and 2.
struct Leg {
  float length = 1;
  int joints = 2;
  void VisitSettings(engine::SettingsVisitor& v) {
    v("length", length);
    v("joints", joints);
  }
};

// Holds one field for each kind of setting under test: numbers, text, vector, colour, enum, array,
// optional record, references to an object and to a component, and an asset.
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
  engine::Asset<engine::Template> pup;
  // Not declared in VisitSettings, so it is neither read from a scene file nor written out.
  int roars = 0;
  void Roar(int times) { roars += times; }
  // The one declaration behind loading, writing out and command-line overrides. The strings are
  // the JSON keys, and a component key not declared here is refused as an unknown field, apart
  // from those the loader itself takes, such as "type" and "//".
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
    v("pup", pup);
  }
};

// Gives each test its own assets folder on disk and a registry that knows Beast. The tests write
// files into the folder and load them through engines made by MakeEngine.
struct SceneFiles : ::testing::Test {
  SceneFiles() {
    // Process id and test name together keep tests that run side by side from sharing files.
    dir = fs::temp_directory_path() / ("chomp-scene-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "scenes");
    // The text given here is what a file writes as "type" and an override writes before the dot.
    registry->Register<Beast>("Beast");
    engine::SetLogToStderr(false);
  }
  ~SceneFiles() override {
    fs::remove_all(dir);
    engine::SetLogToStderr(true);
  }
  // Creates the folders on the way, and replaces the file if it exists; several tests count on
  // that to change a file between loads.
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel) << text;
  }
  // A new engine each time on the same folder and registry, so a file rewritten between two loads
  // is read again.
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
      // Objects built before the error was met must be gone too, so this check is made for each
      // refused scene in the tests.
      EXPECT_TRUE(eng->scene().objects().empty()) << "a failed load leaves nothing behind";
      return e.what();
    }
    // Returned instead of failing, so callers can compare it like any other message when the scene
    // is meant to load.
    return "(no error)";
  }
  fs::path dir;
  std::shared_ptr<engine::Registry> registry = std::make_shared<engine::Registry>();
};

// A names B and B's child before either has been read, so its references can be filled only once
// all the objects exist. B sets nothing and shows the defaults.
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
  // The last two hex digits are alpha: 80 is 128 of 255.
  EXPECT_NEAR(a->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(a->mood, Mood::Hungry);
  ASSERT_EQ(a->legs.size(), 2u);
  EXPECT_FLOAT_EQ(a->legs[0].length, 2);
  EXPECT_EQ(a->legs[0].joints, 2);  // absent: default kept
  EXPECT_EQ(a->legs[1].joints, 5);
  ASSERT_TRUE(a->spare);
  EXPECT_FLOAT_EQ(a->spare->length, 9);
  // A slash steps down to a child. The child is inactive and is found all the same.
  EXPECT_EQ(a->friendObject.Get(), eng->scene().Find("B/Child"));
  EXPECT_EQ(a->rival.Get(), eng->scene().Find("B")->GetComponent<Beast>());
  auto* b = eng->scene().Find("B")->GetComponent<Beast>();
  EXPECT_FLOAT_EQ(b->speed, 1.5f);  // defaults stay

  // The same declaration writes the settings back out.
  const auto out = engine::WriteSettings(*a);
  // Written in the form a file uses: the enum by name and the reference as a path from the top of
  // the scene, not as a number or a pointer.
  EXPECT_EQ(out["mood"], "Hungry");
  EXPECT_EQ(out["friendObject"], "B/Child");
  EXPECT_EQ(out["legs"][1]["joints"], 5);
}

TEST_F(SceneFiles, BadDataNamesTheFileAndTheJsonPath) {
  // Wraps one component in a minimal scene, so the error paths below start with
  // /objects/0/components/0.
  const std::string head = R"({"objects": [{"name": "A", "components": [)";
  const std::string tail = "]}]}";
  // The large numbers are picked to show a silent cut: 18446744073709551615 is 2^64 - 1, which
  // would become -1 in an int, and 4294967297 is 2^32 + 1, whose low 32 bits are 1, the value of
  // Hungry. Both must be refused, not wrapped.
  struct Case {
    std::string component;
    std::string message;
  } cases[] = {
      {R"({"type": "Bird"})", "scenes/bad.json: /objects/0/components/0/type: unknown component type \"Bird\""},
      {R"({"type": "Beast", "sped": 1})", "scenes/bad.json: /objects/0/components/0/sped: unknown field \"sped\""},
      {R"({"type": "Beast", "speed": "fast"})", "scenes/bad.json: /objects/0/components/0/speed: expected a number"},
      {R"({"type": "Beast", "lives": 2.5})", "scenes/bad.json: /objects/0/components/0/lives: expected an integer"},
      {R"({"type": "Beast", "lives": 18446744073709551615})",
       "scenes/bad.json: /objects/0/components/0/lives: integer out of range"},
      {R"({"type": "Beast", "mood": 4294967297})", "scenes/bad.json: /objects/0/components/0/mood: integer out of range"},
      {R"({"type": "Beast", "legs": [{"length": 1, "toes": 3}]})",
       "scenes/bad.json: /objects/0/components/0/legs/0/toes: unknown field \"toes\""},
      {R"({"type": "Beast", "mood": "Sleepy"})",
       "scenes/bad.json: /objects/0/components/0/mood: unknown value \"Sleepy\" (expected one of: Calm, Hungry)"},
      {R"({"type": "Beast", "rival": "Nobody"})", "scenes/bad.json: /objects/0/components/0/rival: no scene object \"Nobody\""},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(head + c.component + tail), c.message) << c.component;
  // Objects refuse unknown keys just as components do.
  EXPECT_EQ(LoadError(R"({"objects": [{"name": "A", "colour": 1}]})"),
            "scenes/bad.json: /objects/0/colour: unknown field \"colour\"");
}

TEST_F(SceneFiles, CommandLineOverrideChangesOneDeclaredField) {
  Write("scenes/s.json", R"({"objects": [{"name": "A", "components": [{"type": "Beast", "speed": 4}]}]})");
  auto eng = MakeEngine();
  // Overrides are applied while a scene loads, so they are added before LoadScene. The form is
  // object/Component.field=value.
  eng->overrides.push_back(engine::SettingOverride::Parse("A/Beast.lives=9"));
  eng->LoadScene("scenes/s.json");
  auto* a = eng->scene().Find("A")->GetComponent<Beast>();
  EXPECT_EQ(a->lives, 9);
  EXPECT_FLOAT_EQ(a->speed, 4);

  auto bad = MakeEngine();
  // Parse accepts the misspelled field, since it only splits the text; the mistake comes out when
  // the scene loads and the field is looked up.
  bad->overrides.push_back(engine::SettingOverride::Parse("A/Beast.lifes=9"));
  EXPECT_THROW(bad->LoadScene("scenes/s.json"), engine::InvalidOperationError);
  // No component is named between the object and the field, so this one already fails in Parse.
  EXPECT_THROW(engine::SettingOverride::Parse("A.lives=9"), engine::InvalidOperationError);
}

// An array on the command line is the whole array: its elements start from their defaults,
// not from the scene's elements at the same index. A record still changes only what it names.
TEST_F(SceneFiles, CommandLineArrayReplacesTheScenesArray) {
  // These values differ from Leg's defaults of 1 and 2, so the results show where each field came
  // from: joints of 7 would mean that the scene's element was kept, and 2 means a fresh one.
  Write("scenes/s.json", R"({"objects": [{"name": "A", "components": [{"type": "Beast",
    "legs": [{"length": 5, "joints": 7}, {"length": 6, "joints": 8}], "spare": {"length": 3, "joints": 4}}]}]})");
  auto eng = MakeEngine();
  eng->overrides.push_back(engine::SettingOverride::Parse(R"(A/Beast.legs=[{"length": 9}])"));
  eng->overrides.push_back(engine::SettingOverride::Parse(R"(A/Beast.spare={"length": 2})"));
  eng->LoadScene("scenes/s.json");
  auto* a = eng->scene().Find("A")->GetComponent<Beast>();
  // The scene had two legs and the override gives one, so the second must go as well.
  ASSERT_EQ(a->legs.size(), 1u);
  EXPECT_FLOAT_EQ(a->legs[0].length, 9);
  EXPECT_EQ(a->legs[0].joints, 2) << "the element starts from Leg's defaults";
  ASSERT_TRUE(a->spare);
  EXPECT_FLOAT_EQ(a->spare->length, 2);
  EXPECT_EQ(a->spare->joints, 4) << "a record keeps the fields the override leaves out";
}

// Follows one template through three uses: copied by the scene file, copied at run time under a
// parent, and copied again by a reload.
TEST_F(SceneFiles, TemplatesAreCopiedAndReloadKeepsPersistentObjects) {
  // Tail's position is relative to its parent, which the positions checked further down depend on.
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
  // The position is in the world, not relative to the parent: Home stands at x = 10, yet the copy
  // ends at x = 12 and not 22.
  auto& pup2 = eng->scene().Instantiate(*tmpl, {12, 1, 0}, 0, &home);
  EXPECT_EQ(pup2.parent(), &home);
  EXPECT_EQ(pup2.Position(), (engine::Vec3{12, 1, 0}));
  // The copy's place plus Tail's own offset: 12 + 1 = 13.
  EXPECT_EQ(pup2.FindChild("Tail")->Position(), (engine::Vec3{13, 1, 0}));

  Beast* keeper = eng->scene().Find("Keeper")->GetComponent<Beast>();
  // A value that no file holds, so it can survive only if this very component does.
  keeper->lives = 42;
  // Only a request; the scene is replaced during the next frame.
  eng->RequestSceneReload();
  eng->Frame(0);
  // The keeper lives on untouched; the reloaded scene brings its own fresh copy as well.
  EXPECT_EQ(eng->scene().Find("Keeper")->GetComponent<Beast>(), keeper);
  EXPECT_EQ(keeper->lives, 42);
  EXPECT_EQ(eng->scene().FindObjectsOfType<Beast>().size(), 3u);  // keeper, its copy, Pup1
  // The copy made at run time hung under the old Home and went with it. The new Home has only what
  // the file gives it, which is no children.
  EXPECT_EQ(eng->scene().Find("Home")->children().size(), 0u);
}

// Copies made at run time come from the template parsed once: each must be what a copy in a
// scene file is, with its references pointing into itself.
TEST_F(SceneFiles, EveryRunTimeCopyOfATemplateHasTheSettingsAndReferencesOfAFileCopy) {
  Write("pup2.json", R"({"name": "Pup2"})");
  // Settings are moved off their defaults, so a field missed in copying shows up as a difference.
  // The name has 26 characters, more than common std::string implementations store inside the
  // object, so its text sits in separate memory.
  Write("t.json", R"({"name": "Pup", "components": [
      {"type": "Beast", "speed": 4, "lives": 7, "hungry": true, "name": "a name longer than fifteen",
       "home": [3, 4], "tint": "#ff8000", "mood": "Hungry", "legs": [{"length": 2}, {"joints": 5}],
       "spare": {"joints": 6}, "friendObject": "Tail", "rival": ".", "pup": "pup2.json"}],
    "children": [{"name": "Tail", "position": [1, 0], "children": [{"template": "pup2.json", "name": "Inner"}]}]})");
  Write("scenes/s.json", R"({"name": "s", "objects": [{"template": "t.json", "name": "InFile"}]})");
  auto eng = MakeEngine();
  eng->LoadScene("scenes/s.json");
  engine::GameObject* inFile = eng->scene().Find("InFile");
  ASSERT_NE(inFile, nullptr);
  auto tmpl = eng->assets().Load<engine::Template>("t.json");
  // Leaves out the references, because they are written as scene paths and so differ between
  // copies that stand under different names. They are compared by pointer in the loop instead.
  auto withoutRefs = [](Beast& b) {
    nlohmann::json j = engine::WriteSettings(b);
    j.erase("friendObject");
    j.erase("rival");
    return j;
  };
  // The copy built by the scene file is the standard that the run-time copies are held to.
  const nlohmann::json expected = withoutRefs(*inFile->GetComponent<Beast>());
  EXPECT_EQ(expected["name"], "a name longer than fifteen");
  // The second round shows that making the first copy did not alter the parsed template.
  for (int copy = 0; copy < 2; ++copy) {
    SCOPED_TRACE(copy);
    engine::GameObject& made = eng->scene().Instantiate(*tmpl, {5.0f * copy, 0, 0});
    Beast* beast = made.GetComponent<Beast>();
    EXPECT_EQ(withoutRefs(*beast), expected);
    // The file says only "Tail", which must mean the child of this copy and not one of the other
    // copies.
    EXPECT_EQ(beast->friendObject.Get(), made.FindChild("Tail"));
    EXPECT_EQ(beast->rival.Get(), beast);
    EXPECT_EQ(beast->pup.Get(), inFile->GetComponent<Beast>()->pup.Get()) << "the same loaded asset";
    ASSERT_NE(made.FindChild("Tail"), nullptr);
    // A template inside the template is built too, under the name given where it is used, "Inner",
    // and not its own, "Pup2".
    EXPECT_NE(made.FindChild("Tail")->FindChild("Inner"), nullptr);
  }
}

TEST_F(SceneFiles, TemplatesThatIncludeThemselvesAreRefusedWithTheChain) {
  // The shortest loop. The error gives the place of the line that closes it, then the chain of
  // files.
  Write("a.json", R"({"name": "A", "children": [{"template": "a.json"}]})");
  EXPECT_EQ(LoadError(R"({"objects": [{"template": "a.json"}]})"),
            "a.json: /children/0/template: includes itself: a.json → a.json");

  // Through another template, and under another spelling of the same path.
  Write("b.json", R"({"name": "B", "children": [{"name": "Wing"}, {"template": "./c/../c.json"}]})");
  Write("c.json", R"({"name": "C", "children": [{"template": "b.json", "name": "Again"}]})");
  // b.json is entered first and c.json leads back to it, so the error belongs to c.json although
  // the scene names only b.json.
  EXPECT_EQ(LoadError(R"({"objects": [{"name": "Top", "children": [{"template": "b.json"}]}]})"),
            "c.json: /children/0/template: includes itself: b.json → c.json → b.json");

  // A copy made at run time is refused the same way, and leaves nothing behind.
  Write("scenes/s.json", R"({"objects": [{"name": "Home"}]})");
  auto eng = MakeEngine();
  eng->LoadScene("scenes/s.json");
  // Loading the template raises nothing: the loop is found when a copy is built, which is why only
  // Instantiate stands inside the try.
  auto b = eng->assets().Load<engine::Template>("b.json");
  try {
    eng->scene().Instantiate(*b, {0, 0, 0});
    ADD_FAILURE() << "no error";
  } catch (const engine::InvalidOperationError& e) {
    EXPECT_STREQ(e.what(), "c.json: /children/0/template: includes itself: b.json → c.json → b.json");
  }
  // Runs the sweep, so parts of the refused copy that were only marked are gone before the count.
  // Home alone remains.
  eng->Frame(0);
  EXPECT_EQ(eng->scene().objects().size(), 1u);
}

TEST_F(SceneFiles, NestingBeyondAFixedDepthIsRefusedWithTheJsonPath) {
  // 20,000 children deep in one file: refused while parsing, at the 64th level.
  std::string deep = R"({"objects": [)";
  // Each step opens an object and an array, two JSON levels for one level of children.
  for (int i = 0; i < 20000; ++i) deep += R"({"children": [)";
  for (int i = 0; i < 20000; ++i) deep += "]}";
  deep += "]}";
  std::string where = "/objects/0";
  // The outer object and the objects array are levels 1 and 2, and /objects/0 is level 3. Each
  // /children/0 adds two, so after 31 of them the object would be level 3 + 62 = 65, the first
  // beyond the limit.
  for (int i = 0; i < 31; ++i) where += "/children/0";
  EXPECT_EQ(LoadError(deep), "scenes/bad.json: " + where + ": nested deeper than 64 levels");

  // Shallow files that copy each other, each one level deeper, up to the object limit.
  for (int i = 0; i < 40; ++i)
    Write("deep/t" + std::to_string(i) + ".json",
          R"({"name": "T", "children": [{"template": "deep/t)" + std::to_string(i + 1) + R"(.json"}]})");
  // Ends the chain, so it is long but not a loop, and the refusal can only be about depth.
  Write("deep/t40.json", R"({"name": "Bottom"})");
  // This limit counts objects across files: t0 is level 1 and t31 is level 32, so t31's child
  // would be the 33rd. No single file here comes near the JSON limit tested above.
  EXPECT_EQ(LoadError(R"({"objects": [{"template": "deep/t0.json"}]})"),
            "deep/t31.json: /children/0: objects nested deeper than 32 levels");
  // Just within the limit it builds.
  Write("deep/t31.json", R"({"name": "Bottom"})");
  Write("scenes/s.json", R"({"objects": [{"template": "deep/t0.json"}]})");
  auto eng = MakeEngine();
  eng->LoadScene("scenes/s.json");
  // With t31 now a leaf, the chain from t0 to t31 makes exactly 32 objects, one at each level.
  EXPECT_EQ(eng->scene().objects().size(), 32u);
}

TEST_F(SceneFiles, AssetPathsStayInsideTheAssetsFolder) {
  // A real, valid file beside the assets folder, so a refusal must come from the path rule and not
  // from a missing file.
  std::ofstream(dir.parent_path() / ("outside-" + dir.filename().string() + ".json")) << R"({"name": "Out"})";
  const std::string outside = "../outside-" + dir.filename().string() + ".json";
  const struct {
    std::string path;
    std::string message;
  } refused[] = {
      {outside, outside + ": the path lies outside the assets folder"},
      {"scenes/../../x.json", "scenes/../../x.json: the path lies outside the assets folder"},
      {"/etc/passwd", "/etc/passwd: the path lies outside the assets folder"},
  };
  // Each path is tried by three routes: as a template in a scene, as an asset setting of a
  // component and as the scene itself. The first two put the place in the scene before the same
  // message.
  for (const auto& c : refused) {
    EXPECT_EQ(LoadError(R"({"objects": [{"template": ")" + c.path + R"("}]})"),
              "scenes/bad.json: /objects/0/template: " + c.message);
    EXPECT_EQ(LoadError(R"({"objects": [{"components": [{"type": "Beast", "pup": ")" + c.path + R"("}]}]})"),
              "scenes/bad.json: /objects/0/components/0/pup: " + c.message);
    EXPECT_THROW(MakeEngine()->LoadScene(c.path), engine::InvalidOperationError);
  }

  // A link inside the folder that leads out of it is refused, a file or a folder alike; one
  // that leads to another place inside is followed.
  std::error_code linkError;
  fs::create_directories(dir / "sub");
  // Making links can fail, on Windows for want of the right, so the error is caught in linkError
  // and the link checks are skipped.
  fs::create_symlink(dir.parent_path() / ("outside-" + dir.filename().string() + ".json"), dir / "leak.json", linkError);
  if (!linkError) fs::create_directory_symlink(dir.parent_path(), dir / "up", linkError);
  if (!linkError) {
    // Here the link is a folder in the middle of the path, and the file at its end is an ordinary
    // one.
    const std::string up = "up/outside-" + dir.filename().string() + ".json";
    for (const std::string& path : {std::string("leak.json"), up}) {
      EXPECT_EQ(LoadError(R"({"objects": [{"template": ")" + path + R"("}]})"),
                "scenes/bad.json: /objects/0/template: " + path +
                    ": the path lies outside the assets folder (through a link)");
    }
    // The counterpart: a link whose target lies inside the folder must load, so links as such are
    // not refused.
    Write("sub/real.json", R"({"name": "Real"})");
    fs::create_symlink(dir / "sub" / "real.json", dir / "alias.json");
    Write("scenes/linked.json", R"({"objects": [{"template": "alias.json"}]})");
    auto linked = MakeEngine();
    linked->LoadScene("scenes/linked.json");
    EXPECT_EQ(linked->scene().objects().size(), 1u);
  }
  // It lies beside the test's folder, where the fixture's clean-up does not reach.
  fs::remove(dir.parent_path() / ("outside-" + dir.filename().string() + ".json"));

  // Inside the folder, any spelling of a path names the one asset.
  Write("t.json", R"({"name": "Pup"})");
  Write("scenes/s.json", R"({"objects": [{"template": "t.json"}, {"template": "scenes/../t.json"}]})");
  auto eng = MakeEngine();
  eng->LoadScene("scenes/s.json");
  EXPECT_EQ(eng->scene().objects().size(), 2u);
  auto t = eng->assets().Load<engine::Template>("./t.json");
  // The path kept by the asset is the cleaned one, relative to the folder, whichever spelling was
  // asked for.
  EXPECT_EQ(t->path(), "t.json");
  // An absolute path is accepted as long as it leads into the assets folder, and it gives the
  // asset already loaded.
  EXPECT_EQ(eng->assets().Load<engine::Template>((dir / "t.json").string()), t);

  // A folder's name is UTF-8 text, whatever the system's own encoding of names.
  const fs::path zoe = dir / fs::path(u8"Zo\u00eb");
  fs::create_directories(zoe);
  std::ofstream(zoe / "t.json") << R"({"name": "Zoe"})";
  // C3 AB are the UTF-8 bytes of U+00EB, the letter used in the folder's name above. They are
  // spelled out so the test does not depend on the encoding of the source text.
  EXPECT_EQ(eng->assets().Load<engine::Template>("Zo\xc3\xab/t.json")->path(), "Zo\xc3\xab/t.json");

  // Windows also spells a path from a drive or a share: one outside is refused the same way,
  // and the folder's own path with backslashes names the asset.
  if (testing_support::kWindows) {
    // A full path on a drive, one relative to the drive's current folder, and one on a network
    // share. The second has no slash, so looking for a leading one would miss it.
    for (const std::string path : {"C:\\Windows\\win.ini", "C:x.json", "\\\\server\\share\\x.json"}) {
      try {
        MakeEngine()->LoadScene(path);
        ADD_FAILURE() << path << " was loaded";
      } catch (const engine::InvalidOperationError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": the path lies outside the assets folder");
      }
    }
    // On Windows make_preferred turns the slashes into backslashes.
    EXPECT_EQ(eng->assets().Load<engine::Template>((dir / "t.json").make_preferred().string()), t);
  }
}

TEST_F(SceneFiles, JsonFilesBeyondTheOneSizeLimitAreRefusedBeforeTheyAreParsed) {
  // Valid JSON padded with spaces to a size: at the limit it loads, one byte more it does not.
  auto padded = [](std::string json, std::size_t size) { return json + std::string(size - json.size(), ' '); };
  // 4194304 bytes, that is 4 × 1024 × 1024. Trailing spaces are legal in JSON, so the padded files
  // differ from good ones in size alone.
  const std::size_t limit = engine::kMaxJsonFileBytes;
  Write("t.json", padded(R"({"name": "Pup"})", limit));
  Write("levels/l.json", padded(R"({"floors": ["GG"]})", limit + 1));
  Write("big.json", padded(R"({"name": "Big"})", limit + 1));
  // The scene and the template it copies are both exactly at the limit, and both must load.
  EXPECT_EQ(LoadError(padded(R"({"objects": [{"template": "t.json"}]})", limit)), "(no error)");
  EXPECT_EQ(LoadError(padded(R"({"objects": []})", limit + 1)),
            "scenes/bad.json: larger than 4194304 bytes, the most a JSON file may hold");
  // The scene itself is small. The error of the file it refers to is passed on, with the place of
  // the reference in front.
  EXPECT_EQ(LoadError(R"({"objects": [{"template": "big.json"}]})"),
            "scenes/bad.json: /objects/0/template: big.json: larger than 4194304 bytes, the most a JSON file may hold");
  auto eng = MakeEngine();
  try {
    // A level map is a different kind of asset, but it is held to the same limit with the same
    // wording.
    eng->assets().Load<engine::LevelGrid>("levels/l.json");
    ADD_FAILURE() << "an oversized level loaded";
  } catch (const engine::InvalidOperationError& e) {
    EXPECT_STREQ(e.what(), "levels/l.json: larger than 4194304 bytes, the most a JSON file may hold");
  }
}

// The largest double is about 1.8e308, so 1e400 would turn into infinity. The error quotes the
// number as it was written.
TEST_F(SceneFiles, NumbersBeyondADoubleAreRefusedWithTheJsonPath) {
  const std::string head = R"({"objects": [{"name": "A", )";
  EXPECT_EQ(LoadError(head + R"("components": [{"type": "Beast", "speed": 1e400}]}]})"),
            "scenes/bad.json: /objects/0/components/0/speed: number out of range: 1e400");
  EXPECT_EQ(LoadError(head + R"("position": [1, -2e999]}]})"),
            "scenes/bad.json: /objects/0/position/1: number out of range: -2e999");
  // Inside a template the message gives two places: where the scene uses the template and where
  // the number stands in it.
  Write("t.json", R"({"name": "Pup", "children": [{"name": "Tail", "rotation": 1e400}]})");
  EXPECT_EQ(LoadError(R"({"objects": [{"template": "t.json"}]})"),
            "scenes/bad.json: /objects/0/template: t.json: /children/0/rotation: number out of range: 1e400");

  // This scene is valid, so the errors that follow come from the overrides alone, and they name
  // --set where a file name would stand.
  Write("scenes/s.json", R"({"objects": [{"name": "A", "components": [{"type": "Beast"}]}]})");
  // The first three are well-formed numbers too large for a double, alone or deep in a value, and
  // are reported with a path. The last is not JSON at all, so there is no path inside it to give.
  const struct {
    const char* set;
    const char* message;
  } sets[] = {
      {"A/Beast.speed=1e400", "--set: /A/Beast/speed: number out of range: 1e400"},
      {"A/Beast.home=[1, 1e400]", "--set: /A/Beast/home/1: number out of range: 1e400"},
      {"A/Beast.legs=[{\"length\": 1}, {\"length\": 1e400}]", "--set: /A/Beast/legs/1/length: number out of range: 1e400"},
      {"A/Beast.speed=1e4x", "--set A/Beast.speed: the value is not valid JSON: 1e4x"},
  };
  for (const auto& c : sets) {
    auto eng = MakeEngine();
    // Outside the try: Parse lets these values through, and they are judged when the scene is
    // loaded.
    eng->overrides.push_back(engine::SettingOverride::Parse(c.set));
    try {
      eng->LoadScene("scenes/s.json");
      ADD_FAILURE() << c.set << ": no error";
    } catch (const engine::InvalidOperationError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Goes through three failures of a running game: files damaged before a reload, a new scene that
// cannot be read, and one that reads but cannot be built. None may throw out of Frame, and after
// each a playable scene must remain.
TEST_F(SceneFiles, AReloadBuildsFromWhatWasParsedAtStartAndAFailedLoadKeepsTheGameGoing) {
  Write("t.json", R"({"name": "Pup", "components": [{"type": "Beast", "lives": 4}]})");
  Write("scenes/s.json", R"({"name": "s", "objects": [{"name": "A", "components": [{"type": "Beast", "lives": 7}]},
                                                      {"template": "t.json"}]})");
  std::vector<std::string> log;
  engine::SetLogSink([&](std::string_view line) { log.emplace_back(line); });
  auto eng = MakeEngine();
  eng->LoadScene("scenes/s.json");

  // Damaged since start, and its template gone: "play again" still works.
  Write("scenes/s.json", R"({"name": "s", "objects": [)");
  fs::remove(dir / "t.json");
  eng->RequestSceneReload();
  EXPECT_NO_THROW(eng->Frame(0));
  ASSERT_NE(eng->scene().Find("A"), nullptr);
  // 7 was in the file only before it was damaged, so the scene was built from what had been parsed
  // earlier.
  EXPECT_EQ(eng->scene().Find("A")->GetComponent<Beast>()->lives, 7);
  ASSERT_NE(eng->scene().Find("Pup"), nullptr);
  // No error either, so the reload did not stumble over the damaged file and then fall back.
  EXPECT_EQ(eng->ErrorCount(), 0);

  // A scene that cannot be read leaves the running one as it is.
  Beast* a = eng->scene().Find("A")->GetComponent<Beast>();
  Write("scenes/broken.json", R"({"objects": [)");
  // One file is absent and one is cut short. Both fail before the running scene is touched, which
  // the unchanged component pointer shows.
  for (const char* path : {"scenes/missing.json", "scenes/broken.json"}) {
    // Emptied for each path, so the size check means one message per failed load.
    log.clear();
    eng->RequestSceneLoad(path);
    EXPECT_NO_THROW(eng->Frame(0));
    EXPECT_EQ(eng->scene().Find("A")->GetComponent<Beast>(), a);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Cannot load the scene: " + std::string(path) + ": ", 0), 0u) << log[0];
    EXPECT_NE(log[0].find("the current scene goes on"), std::string::npos) << log[0];
  }
  // One that reads but cannot be built: the running scene starts over.
  Write("scenes/unbuildable.json", R"({"objects": [{"name": "New"}, {"name": "Bad", "colour": 1}]})");
  log.clear();
  // The first object is fine and the second has the unknown field, so the failure comes partway
  // through building, when the old scene can no longer simply go on.
  eng->RequestSceneLoad("scenes/unbuildable.json");
  EXPECT_NO_THROW(eng->Frame(0));
  EXPECT_EQ(eng->scene().path(), "scenes/s.json");
  // The part that was built before the error is taken away again.
  EXPECT_EQ(eng->scene().Find("New"), nullptr);
  ASSERT_NE(eng->scene().Find("A"), nullptr);
  EXPECT_EQ(eng->scene().Find("A")->GetComponent<Beast>()->lives, 7);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Cannot load the scene: scenes/unbuildable.json: /objects/1/colour: unknown field \"colour\"; "
                    "the current scene starts over");
  // One each for the missing, the broken and the unbuildable scene; the reload from memory added
  // none.
  EXPECT_EQ(eng->ErrorCount(), 3);
  engine::SetLogSink({});
}

}  // namespace

namespace {

TEST_F(SceneFiles, CallsWrittenInControlsAreCheckedWhenTheSceneLoads) {
  // The fixture's registry knows only Beast; this adds the engine's own types, among them the
  // Button and Slider used here.
  engine::RegisterEngineComponents(*registry);
  // Makes Roar callable by name from a scene file. Purr is never registered, which one of the
  // cases relies on.
  registry->RegisterAction("Beast", "Roar", &Beast::Roar);
  // A hidden page's button is checked too: its first click may come long after the load.
  const auto scene = [](const std::string& control) {
    return R"j({"objects": [{"name": "Lion", "components": [{"type": "Beast"}]},
                           {"name": "Page", "active": false, "children": [
                             {"name": "Go", "components": [)j" + control + "]}]}]}";
  };
  struct Case {
    std::string control;
    std::string message;  // empty: loads
  };
  // Page is the second object and Go its first child, hence the indexes 1 and 0. Page is inactive,
  // so these errors also show that hidden controls are checked.
  const std::string where = "scenes/bad.json: /objects/1/children/0/components/0: ";
  // After the good call, each case breaks one part of a call: the object, the operation, the type
  // of the argument, and the component on an object that does exist. The second has a good call in
  // front, so checking must go past the first entry. The raw strings need the delimiter j because
  // the calls contain )", which would end a plain one.
  const std::vector<Case> cases = {
      {R"j({"type": "Button", "onClick": ["Lion/Beast.Roar(2)"]})j", ""},
      {R"j({"type": "Button", "onClick": ["Lion/Beast.Roar(2)", "Zoo/Beast.Roar(1)"]})j",
       where + "call \"Zoo/Beast.Roar(1)\": no scene object \"Zoo\""},
      {R"j({"type": "Button", "onClick": ["Lion/Beast.Purr"]})j", where + "call \"Lion/Beast.Purr\": Beast has no operation Purr"},
      {R"j({"type": "Slider", "onValueChanged": ["Lion/Beast.Roar(loud)"]})j",
       where + "call \"Lion/Beast.Roar(loud)\": argument 1 (loud) must be a whole number"},
      {R"j({"type": "Button", "onClick": ["Page/Beast.Roar(1)"]})j", where + "call \"Page/Beast.Roar(1)\": \"Page\" has no Beast"},
  };
  for (const Case& c : cases) {
    const std::string error = LoadError(scene(c.control));
    // An empty message stands for a scene that must load, which LoadError reports as "(no error)".
    EXPECT_EQ(error, c.message.empty() ? "(no error)" : c.message) << c.control;
  }
}

}  // namespace
