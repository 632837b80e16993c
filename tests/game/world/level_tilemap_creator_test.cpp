// The level builder: tiles from the text map (lowest row first, offsets, later keys
// winning, characters outside ASCII as one cell), missing keys logged, weighted
// decorations from one seeded source, and settings that cannot work reported once.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation/animator.h"
#include "engine/render/tile_grid.h"
#include "engine/scene/level_grid.h"
#include "engine/scene/template.h"
#include "game/world/level_doodad.h"
#include "game/world/level_tilemap_creator.h"
#include "support/game_fixture.h"

namespace game {
namespace {

using nlohmann::json;
using testing_support::GameFixture;

// A decoration with three variants, as the shipped ones are made.
json DoodadJson() {
  // The order of the components matters: tests remove LevelDoodad as index 0 and Animator as index
  // 1, and replace the states through index 1. The z scale of 0.25 shows whether the builder keeps
  // the template's own.
  return json::parse(R"({"name": "Flower", "scale": [1, 1, 0.25], "components": [
    {"type": "LevelDoodad", "doodadType": {"minimum": 0, "maximum": 2}},
    {"type": "Animator", "parameters": [{"name": "DoodadType", "type": "Int"}], "states": [{"name": "Idle"}]}]})");
}

// The name becomes part of the path, which the error messages quote. The JSON is copied, so the
// caller may change or drop its own afterwards.
std::shared_ptr<engine::Template> MakeTemplate(const json& data, const std::string& name = "flower") {
  return std::make_shared<engine::Template>("templates/test/" + name + ".json", std::make_shared<const json>(data));
}

// A decoration's values copied out of the scene, so that layouts can still be compared when their
// scenes are gone.
struct Placed {
  engine::Vec3 position;
  engine::Vec3 scale;
  int type;
  // Compares every member exactly, with no tolerance: the same seed must give the very same
  // floats.
  friend bool operator==(const Placed&, const Placed&) = default;
};

// A ground grid with three tiles and a builder on it, decorations under "Doodads".
struct LevelScene {
  LevelScene() {
    // The game fixture's stage table has no creatures, which its progress reports; only the
    // level's lines matter here.
    engine::SetLogSink([this](std::string_view line) {
      // The lines are copied, since a string_view does not own its text.
      if (!line.starts_with("GameProgress: ")) log.emplace_back(line);
    });
    engine::GameObject& o = game.eng->scene().CreateObject("Ground");
    grid = &o.AddComponent<engine::TileGrid>();
    grid->tiles = {{"grass", 0, 0}, {"soil", 1, 0}, {"stone", 2, 0}};
    creator = &o.AddComponent<LevelTilemapCreator>();
    creator->tilemap = engine::MakeRef(grid);
    doodads = &game.eng->scene().CreateObject("Doodads");
    creator->doodadParent = doodads->ToRef();
    // Four keys, numbered 0 to 3, so one pushed by a test is tilemapKeys/4 in a message. "." is a
    // known key with no tile, which is why it is not logged as missing.
    creator->tilemapKeys = {{"G", "grass"}, {"s", "soil"}, {"o", "stone"}, {".", ""}};
  }
  // The sink holds this scene's address and writes to its log. The destructor's body runs before
  // the members are destroyed, so the sink is gone before the log is.
  ~LevelScene() { engine::SetLogSink({}); }

  // Call before game.Begin(), which builds the level from the rows as they are then.
  void Map(const std::vector<std::string>& rows) {
    creator->levelGrid.data = std::make_shared<engine::LevelGrid>(engine::LevelGrid::FromRows(rows));
  }
  // Without a template of its own, the key gets a new one with the three-variant flower. The path
  // is taken from the template, so both name the same thing.
  DoodadKey Key(const std::string& key, float weight, std::shared_ptr<engine::Template> tmpl = nullptr) {
    DoodadKey d;
    d.key = key;
    d.weight = weight;
    d.doodadPrefab.data = tmpl ? tmpl : MakeTemplate(DoodadJson());
    d.doodadPrefab.path = d.doodadPrefab.data->path();
    return d;
  }
  // Expects a LevelDoodad on each child, as the pointer is used unchecked. The children's order is
  // kept, so comparing two results also compares the order in which decorations were made.
  std::vector<Placed> Decorations() const {
    std::vector<Placed> out;
    for (engine::GameObject* c : doodads->children())
      out.push_back({c->Position(), c->localScale, c->GetComponent<LevelDoodad>()->chosenType()});
    return out;
  }

  // Declared first and so destroyed last. The pointers below lead to objects in its scene and own
  // nothing.
  GameFixture game;
  engine::TileGrid* grid;
  LevelTilemapCreator* creator;
  engine::GameObject* doodads;
  std::vector<std::string> log;
};

// Being a LevelScene itself, the fixture gives each test a grid and builder ready to set up. Tests
// that need several levels make further LevelScenes.
class LevelTest : public ::testing::Test, public LevelScene {};

TEST_F(LevelTest, TheFirstRowIsTheLowestAndTheOffsetsMoveEveryCell) {
  Map({"Gs", "o"});
  creator->xOffset = 10;
  creator->yOffset = -3;
  game.Begin();
  EXPECT_EQ(grid->TileCount(), 3);
  // Column 0 of row 0 moves to (0 + 10, 0 - 3). The second row lies one higher, which puts "o" at
  // (10, -2).
  EXPECT_EQ(grid->GetTile({10, -3}), grid->TileIndex("grass"));
  EXPECT_EQ(grid->GetTile({11, -3}), grid->TileIndex("soil"));
  EXPECT_EQ(grid->GetTile({10, -2}), grid->TileIndex("stone"));
  EXPECT_TRUE(log.empty());
}

TEST_F(LevelTest, KeysAndCharactersAsTheMapWritesThem) {
  // A later key wins; an empty tile leaves its cell empty without a word; a character
  // outside ASCII is one cell; one without a key is logged with its column and row.
  creator->tilemapKeys.push_back({"s", "stone"});
  creator->tilemapKeys.push_back({"é", "soil"});
  Map({"s.sé", "ss", "sssss?s", "🌼G"});
  game.Begin();
  // "s" was first tied to soil, and the key pushed later turns it into stone.
  EXPECT_EQ(grid->GetTile({0, 0}), grid->TileIndex("stone"));
  EXPECT_EQ(grid->GetTile({1, 0}), engine::TileGrid::kNoTile);
  EXPECT_EQ(grid->GetTile({3, 0}), grid->TileIndex("soil"));
  // "é" is two bytes in UTF-8. Counting bytes would have made a fifth cell in this row.
  EXPECT_EQ(grid->GetTile({4, 0}), engine::TileGrid::kNoTile);
  EXPECT_EQ(grid->GetTile({1, 3}), grid->TileIndex("grass"));  // the flower took one cell
  EXPECT_EQ(log, (std::vector<std::string>{"Cannot find key: ? at (5, 2)", "Cannot find key: 🌼 at (0, 3)"}));
}

TEST_F(LevelTest, EachUnknownCharacterOfAFullMapIsReportedOnceWithItsCountAndFirstCell) {
  // The largest map there is, of characters no key knows (and one that is known).
  std::vector<std::string> rows(engine::LevelGrid::kMaxRows, std::string(engine::LevelGrid::kMaxRowLength, '?'));
  rows[3][7] = 'x';
  rows[9] = std::string(engine::LevelGrid::kMaxRowLength, 'x');
  rows[10][0] = 'G';
  Map(rows);
  game.Begin();
  // The expected counts fit 16 rows of 64, or 1024 cells. Row 9, the single "x" and the "G" take
  // 66 of them, leaving 958 "?": the first and 957 more. "x" fills 64 cells of row 9 and one in
  // row 3, which comes first and gives the position.
  EXPECT_EQ(log, (std::vector<std::string>{"Cannot find key: ? at (0, 0) and 957 more cells",
                                           "Cannot find key: x at (7, 3) and 64 more cells"}));
  EXPECT_EQ(grid->TileCount(), 1);
}

TEST_F(LevelTest, AnEmptyMapLeavesTheGridClearedAndCreatesNothing) {
  // A tile from before the build, which must be gone afterwards even though the map has no cells
  // to write.
  grid->SetTile({4, 4}, 0);
  Map({});
  creator->doodadKeys = {Key("G", 1)};
  game.Begin();
  EXPECT_EQ(grid->TileCount(), 0);
  EXPECT_TRUE(doodads->children().empty());
}

TEST_F(LevelTest, DecorationsGrowByWeightAtTheCellPlusTheirOffsets) {
  // Three rows of grass under three of soil: 192 cells of each.
  const std::string grassRow(64, 'G'), soilRow(64, 's');
  Map({grassRow, grassRow, grassRow, soilRow, soilRow, soilRow});
  // A weight of 1 puts a decoration on every cell, and ranges with equal ends fix the drawn
  // values, so the results can be checked exactly.
  DoodadKey always = Key("G", 1);
  always.xOffset = {0.25f, 0.25f};
  always.yOffset = {0.5f, 0.5f};
  always.xScale = {2, 2};
  always.yScale = {3, 3};
  creator->doodadKeys = {always, Key("s", 0.5f)};
  game.Begin();
  std::vector<Placed> placed = Decorations();
  int onGrass = 0, onSoil = 0;
  for (const Placed& p : placed) {
    // Soil centres start at 3.5, so 3.25 separates the two groups.
    const bool grass = p.position.y < 3.25f;  // the grass rows: centres 0.5 to 2.5, raised by 0.5
    (grass ? onGrass : onSoil)++;
    EXPECT_GE(p.type, 0);
    EXPECT_LE(p.type, 2);
    if (grass) {
      // Cell centres lie at x + 0.5, y + 0.5.
      EXPECT_FLOAT_EQ(p.position.x - std::floor(p.position.x), 0.75f);
      EXPECT_FLOAT_EQ(p.position.y - std::floor(p.position.y), 0.0f);
      // The key's 2 and 3 apply to x and y, while z stays at the template's 0.25.
      EXPECT_EQ(p.scale, (engine::Vec3{2, 3, 0.25f}));
    }
  }
  EXPECT_EQ(onGrass, 192);
  // Half of 192 is 96, and the bounds lie 30 to either side. The standard deviation is about 6.9,
  // so a fair draw stays inside by more than four of them.
  EXPECT_GT(onSoil, 66);
  EXPECT_LT(onSoil, 126);
}

TEST_F(LevelTest, OneSeedGivesOneLevelAndDecorationsCanBeSwitchedOff) {
  // Each call builds a whole level in a scene of its own. The decorations are copied out before
  // that scene is destroyed at the return.
  auto build = [&](int seed, bool doodadsOn) {
    LevelScene other;
    other.Map({"GGGGGGGGGGGGGGGG", "GsGsGsGsGsGsGsGs"});
    // Two keys share "G", and the ranges below have real width, so the layout depends on many
    // draws from the source.
    DoodadKey a = other.Key("G", 0.6f), b = other.Key("G", 0.3f), c = other.Key("s", 0.8f);
    a.xOffset = b.xOffset = {-0.3f, 0.3f};
    a.xScale = c.yScale = {0.5f, 1.5f};
    other.creator->doodadKeys = {a, b, c};
    other.creator->randomSeed = seed;
    other.creator->generateDoodads = doodadsOn;
    other.game.Begin();
    return other.Decorations();
  };
  const std::vector<Placed> first = build(12345, true);
  // Guards the comparisons that follow: two empty levels would be equal whatever the seed did.
  EXPECT_GT(first.size(), 5u);
  EXPECT_EQ(build(12345, true), first);
  // A builder that ignored its seed would pass the check above but fail this one.
  EXPECT_NE(build(777, true), first);
  EXPECT_TRUE(build(12345, false).empty());
}

TEST_F(LevelTest, SettingsThatCannotWorkAreReportedOnceAndNothingIsBuilt) {
  json noDoodad = DoodadJson();
  noDoodad["components"].erase(0);
  json noMachine = DoodadJson();
  noMachine["components"].erase(1);
  struct Case {
    const char* what;
    // Breaks one setting of a scene that would otherwise build, so the expected message can have
    // no other cause.
    std::function<void(LevelScene&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"no tilemap", [](LevelScene& t) { t.creator->tilemap.Reset(); }, "no tilemap is set"},
      {"no map", [](LevelScene& t) { t.creator->levelGrid.data.reset(); }, "no levelGrid is set"},
      {"unknown tile", [](LevelScene& t) { t.creator->tilemapKeys.push_back({"x", "lava"}); },
       "tilemapKeys/4: the tile grid has no tile \"lava\""},
      {"no template", [](LevelScene& t) { t.creator->doodadKeys[0].doodadPrefab = {}; }, "doodadKeys/0: no doodadPrefab"},
      {"no LevelDoodad",
       [&](LevelScene& t) { t.creator->doodadKeys[0].doodadPrefab.data = MakeTemplate(noDoodad, "bare"); },
       "templates/test/bare.json has no LevelDoodad"},
      {"no state machine",
       [&](LevelScene& t) { t.creator->doodadKeys[0].doodadPrefab.data = MakeTemplate(noMachine, "still"); },
       "templates/test/still.json has no Animator with the integer \"DoodadType\""},
  };
  for (const Case& c : cases) {
    LevelScene t;
    std::vector<std::string> errors;
    t.game.eng->traceSink = [&](const char* type, std::span<const engine::TraceField> fields) {
      if (std::string(type) == "error")
        for (auto& f : fields)
          if (std::string(f.name) == "message") errors.emplace_back(f.s);
    };
    t.Map({"GGGG"});
    // Outside the map's four cells and set before the build. A build that goes ahead clears the
    // grid, so this tile survives only if the settings are checked before anything is touched.
    t.grid->SetTile({9, 9}, 0);
    t.creator->doodadKeys = {t.Key("G", 1)};
    // Comes after the working setup, because several cases change doodadKeys[0], which must exist
    // by then.
    c.spoil(t);
    t.game.Begin();
    // More frames after the failed build, so a message repeated in each frame would be counted.
    t.game.Step(30);
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    EXPECT_TRUE(t.doodads->children().empty()) << c.what;
    // t.grid still points to the component when the first case has emptied the builder's own
    // reference.
    EXPECT_EQ(t.grid->GetTile({9, 9}), 0) << c.what << ": the grid is left as it was";
  }
}

TEST_F(LevelTest, ADecorationSetsItsMachinesVariantAndWithoutOneSaysSo) {
  // Built straight from the template, as the builder does, with a source of its own.
  auto tmpl = MakeTemplate(DoodadJson());
  game.Begin();
  // One source shared by all 60 decorations, so its draws move on. A new source with seed 5 for
  // each would give them all the same variant.
  auto random = std::make_shared<SeededRandom>(5);
  std::vector<int> seen(3, 0);
  for (int i = 0; i < 60; ++i) {
    engine::GameObject& o = game.eng->scene().Instantiate(*tmpl, {0, 0, 0});
    // Handed over before the step, after which the state machine must hold the chosen variant.
    o.GetComponent<LevelDoodad>()->SetSeededRandom(random);
    game.Step();
    const int type = o.GetComponent<engine::Animator>()->GetInteger("DoodadType");
    EXPECT_EQ(type, o.GetComponent<LevelDoodad>()->chosenType());
    ASSERT_GE(type, 0);
    ASSERT_LE(type, 2);
    ++seen[static_cast<std::size_t>(type)];
  }
  // An even spread would be 20 of each. More than 5 is a loose bound that still fails if a variant
  // is hardly ever drawn.
  for (int n : seen) EXPECT_GT(n, 5);

  json bare = DoodadJson();
  bare["components"].erase(1);
  const int errorsBefore = game.eng->ErrorCount();
  engine::GameObject& lone = game.eng->scene().Instantiate(*MakeTemplate(bare, "bare"), {0, 0, 0});
  // The source is supplied here too, so the missing Animator is the only thing wrong.
  lone.GetComponent<LevelDoodad>()->SetSeededRandom(random);
  game.Step(10);
  EXPECT_EQ(game.eng->ErrorCount(), errorsBefore + 1);
  // With no machine to set, the type stays at -1, outside the range of 0 to 2.
  EXPECT_EQ(lone.GetComponent<LevelDoodad>()->chosenType(), -1);
}

TEST_F(LevelTest, ADecorationsAnimationStandsStillInAPause) {
  json swaying = DoodadJson();
  // A length of 100 keeps the state from reaching its end during the few frames played here.
  swaying["components"][1]["states"] = json::parse(R"([{"name": "Sway", "length": 100}])");
  auto tmpl = MakeTemplate(swaying, "swaying");
  game.Begin();
  engine::GameObject& o = game.eng->scene().Instantiate(*tmpl, {0, 0, 0});
  o.GetComponent<LevelDoodad>()->SetSeededRandom(std::make_shared<SeededRandom>(5));
  auto* machine = o.GetComponent<engine::Animator>();
  // A speed other than 1, so that a pause which put back 1 instead of the decoration's own speed
  // would be noticed at the end.
  machine->speed = 0.5f;
  game.Step(4);
  const float playing = machine->StateTime();
  EXPECT_GT(playing, 0.0f);
  game.state->Pause(true);
  game.Step();  // the frame the pause begins in may still take its step
  const float held = machine->StateTime();
  game.Step(20);
  EXPECT_EQ(machine->StateTime(), held);
  game.state->Pause(false);
  game.Step(4);
  EXPECT_FLOAT_EQ(machine->speed, 0.5f);
  // The same four frames are played before and after the pause, so both advances should match. At
  // half speed one frame is 0.5 / 60, about 0.0083, which is the slack allowed.
  EXPECT_NEAR(machine->StateTime() - held, playing, 0.5f / 60 + 1e-4f);  // a frame either way
}

}  // namespace
}  // namespace game
