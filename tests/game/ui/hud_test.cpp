// The game screen's display in the shipped scene: the life icons, the score and the
// game-over panel with the best score, driven through the game state and the player's look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/text.h"
#include "engine/ui/image.h"
#include "game/creatures/animation_component_controller.h"
#include "game/creatures/npc.h"
#include "game/player/invulnerable_behavior.h"
#include "game/player/player.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/life_sprite_controller.h"
#include "game/ui/lives_bar.h"
#include "game/ui/stage_banner.h"
#include "engine/render/camera.h"
#include "engine/audio/audio_source.h"
#include "engine/ui/rect_transform.h"
#include "game/flow/game_progress.h"
#include "game/world/ground_scroller.h"
#include "game/world/background_spawner.h"
#include "game/creatures/npc_spawner.h"
#include "engine/render/drawable.h"
#include "engine/scene/template.h"
#include "menu_fixture.h"

namespace {

using game::ColorType;
using game::CombinationType;
using game::EarType;
using game::WingType;

class Hud : public ui_testing::MenuFixture {
 public:
  explicit Hud(std::vector<std::string> sets = {}, std::string settings = ui_testing::FreshSettingsPath())
      : MenuFixture(std::move(settings), "none", WithoutMenu(std::move(sets))) {}

  static std::vector<std::string> WithoutMenu(std::vector<std::string> sets) {
    sets.insert(sets.begin(), "Menu/Menu.showOnStart=false");
    return sets;
  }
  game::LivesBar& bar() const { return Get<game::LivesBar>("Hud/Lives"); }
  game::LifeSpriteController& icon(int i) const {
    return Get<game::LifeSpriteController>("Hud/Lives/Life" + std::to_string(i) + "/Icon");
  }
  engine::Image& part(int i, const std::string& name) const {
    return Get<engine::Image>("Hud/Lives/Life" + std::to_string(i) + "/Icon/" + name);
  }
  game::AnimationComponentController& look() const { return Get<game::AnimationComponentController>("Player"); }
  game::GameOverPanel& panel() const { return Get<game::GameOverPanel>("Hud"); }
  engine::Text& text(const std::string& path) const { return Get<engine::Text>(path); }

  // Each icon as "Long Bat Blue", or with " faceless" when its face is hidden.
  std::vector<std::string> Row() const {
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i)
      out.push_back(game::Describe(icon(i).shownLook()) +
                    (Object("Hud/Lives/Life" + std::to_string(i) + "/Icon/Face").ActiveSelf() ? "" : " faceless"));
    return out;
  }
  int Errors(const std::string& message) const { return Count("error", "message", message); }
};

const std::string kPink = "Round None Pink";
const std::string kLost = "None None Grey faceless";

TEST(LivesBar, RemainingLivesShowThePlayersLookAndLostOnesGreyAndFaceless) {
  Hud hud;
  hud.Step();
  EXPECT_EQ(hud.Row(), std::vector<std::string>(5, kPink));

  hud.state().LoseLife();
  // Only the life just lost pops.
  EXPECT_TRUE(hud.icon(4).popping());
  EXPECT_FALSE(hud.icon(3).popping());
  hud.Step(30);
  EXPECT_FALSE(hud.icon(4).popping());
  hud.state().LoseLife();
  EXPECT_EQ(hud.Row(), (std::vector<std::string>{kPink, kPink, kPink, kLost, kLost}));
  EXPECT_TRUE(hud.icon(3).popping());
  EXPECT_FALSE(hud.icon(4).popping());

  // The next eat's look reaches the remaining icons; the lost ones stay grey.
  const CombinationType blue{EarType::Long, WingType::Bat, ColorType::Blue};
  hud.look().SetCombination(blue);
  const std::string b = "Long Bat Blue";
  EXPECT_EQ(hud.Row(), (std::vector<std::string>{b, b, b, kLost, kLost}));
  EXPECT_EQ(hud.part(0, "Body").sprite.path, "sprites/creatures/body_blue.png");
  EXPECT_EQ(hud.part(0, "EarFront").sprite.path, "sprites/creatures/ear_long_blue.png");
  EXPECT_EQ(hud.part(0, "EarFront").color.a, 1.0f);
  EXPECT_EQ(hud.part(0, "WingBack").sprite.path, "sprites/creatures/wing_bat.png");
  EXPECT_EQ(hud.part(0, "WingBack").color.a, 1.0f);
  // Lost: no ears, no wings (hidden, their pictures kept), grey body.
  EXPECT_EQ(hud.part(4, "EarFront").color.a, 0.0f);
  EXPECT_EQ(hud.part(4, "WingFront").color.a, 0.0f);
  EXPECT_EQ(hud.part(4, "Body").sprite.path, "sprites/creatures/body_grey.png");
  // The icons use the player's own catalogue: the body's tint is the player's blue.
  const auto* playerBlue = game::FindBody(hud.look().bodies, ColorType::Blue);
  ASSERT_NE(playerBlue, nullptr);
  EXPECT_EQ(hud.part(0, "Body").color.r, playerBlue->tint.r);

  // A grey look is faceless on the remaining icons too; only ears and wings tell them apart.
  hud.look().SetCombination({EarType::Long, WingType::Bat, ColorType::Grey});
  EXPECT_EQ(hud.Row()[0], "Long Bat Grey faceless");
  EXPECT_EQ(hud.part(0, "EarFront").color.a, 1.0f);
  EXPECT_EQ(hud.part(3, "EarFront").color.a, 0.0f);

  // A new run fills the row again, with nothing popping.
  hud.look().SetCombination(blue);
  hud.Step(30);
  hud.state().CompleteTutorial(true);
  EXPECT_EQ(hud.Row(), std::vector<std::string>(5, b));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(hud.icon(i).popping()) << i;

  for (int i = 0; i < 5; ++i) hud.state().LoseLife();
  EXPECT_EQ(hud.Row(), (std::vector<std::string>{b, kLost, kLost, kLost, kLost}));  // the last chance
  EXPECT_EQ(hud.Count("error"), 0);
}

// Five lives, and a hit with none left ends the run: six hits in all. The row says how
// many are left; with none, the first icon keeps the look and pulses beside "Last chance!",
// and at game over the whole row is grey.
TEST(LivesBar, TheRowPerHitCountEndsInALastChanceBeforeTheHitThatEndsTheRun) {
  Hud hud;
  hud.Step();
  hud.state().CompleteTutorial(true);
  const struct {
    int hits;
    int inLook;  // icons in the player's look, from the first
    bool lastChance;
  } rows[] = {{0, 5, false}, {1, 4, false}, {2, 3, false}, {3, 2, false}, {4, 1, false}, {5, 1, true}};
  for (const auto& r : rows) {
    if (r.hits > 0) hud.state().LoseLife();
    hud.Step(30);
    std::vector<std::string> want(5, kLost);
    for (int i = 0; i < r.inLook; ++i) want[static_cast<std::size_t>(i)] = kPink;
    EXPECT_EQ(hud.Row(), want) << r.hits << " hits";
    EXPECT_EQ(hud.bar().lastChanceShown(), r.lastChance) << r.hits << " hits";
    EXPECT_EQ(hud.Shown("Hud/Lives/LastChance"), r.lastChance) << r.hits << " hits";
    EXPECT_EQ(hud.icon(0).pulsing(), r.lastChance) << r.hits << " hits";
  }
  EXPECT_EQ(hud.text("Hud/Lives/LastChance/Label").text, "Last chance!");
  // The pulse swells the icon and brings it back, in real time.
  const float rest = hud.Get<engine::RectTransform>("Hud/Lives/Life1/Icon/Body").size.x;
  float widest = 0, narrowest = 1e9f;
  for (int i = 0; i < 60; ++i) {
    hud.Step();
    const float w = hud.Get<engine::RectTransform>("Hud/Lives/Life0/Icon/Body").size.x;
    widest = std::max(widest, w);
    narrowest = std::min(narrowest, w);
  }
  EXPECT_GT(widest, rest * 1.1f);
  EXPECT_NEAR(narrowest, rest, rest * 0.02f);

  // The sixth hit: the run is over, nothing is left to lose.
  hud.state().GameOver();
  hud.Step();
  EXPECT_EQ(hud.Row(), std::vector<std::string>(5, kLost));
  EXPECT_FALSE(hud.Shown("Hud/Lives/LastChance"));
  EXPECT_FALSE(hud.icon(0).pulsing());
  EXPECT_EQ(hud.Get<engine::RectTransform>("Hud/Lives/Life0/Icon/Body").size.x, rest);
}

// No picture leaves its slot, whatever the look: no wing reaches the next icon.
TEST(LivesBar, EveryLooksIconStaysInsideItsSlot) {
  Hud hud;
  hud.Step();
  const float slot = hud.Get<engine::RectTransform>("Hud/Lives/Life0").size.x;
  const float rowHeight = hud.Get<engine::RectTransform>("Hud/Lives").size.y;
  for (EarType ear : {EarType::None, EarType::Long, EarType::Round, EarType::Horns})
    for (WingType wing : {WingType::None, WingType::Bat, WingType::Bird, WingType::Angel}) {
      hud.look().SetCombination({ear, wing, ColorType::Blue});
      float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
      for (const char* part : {"Body", "EarBack", "EarFront", "WingBack", "WingFront"}) {
        if (hud.part(0, part).color.a == 0) continue;
        const auto& rt = hud.Get<engine::RectTransform>(std::string("Hud/Lives/Life0/Icon/") + part);
        left = std::min(left, rt.offset.x - rt.size.x / 2);
        right = std::max(right, rt.offset.x + rt.size.x / 2);
        bottom = std::min(bottom, rt.offset.y - rt.size.y / 2);
        top = std::max(top, rt.offset.y + rt.size.y / 2);
      }
      const std::string look = game::Describe({ear, wing, ColorType::Blue});
      EXPECT_GE(left, -slot / 2) << look;
      EXPECT_LE(right, slot / 2) << look;
      EXPECT_GE(bottom, -rowHeight / 2) << look;
      EXPECT_LE(top, rowHeight / 2) << look;
    }
}

TEST(LivesBar, MoreLivesThanIconsFillTheRowAndTheRestAreCountedBesideIt) {
  Hud hud({"GameState/GameState.maxLives=7"});
  hud.Step();
  EXPECT_EQ(hud.state().numLives(), 7);
  EXPECT_EQ(hud.Row(), std::vector<std::string>(5, kPink));
  EXPECT_TRUE(hud.Shown("Hud/Lives/Extra"));
  EXPECT_EQ(hud.text("Hud/Lives/Extra").text, "+2");

  hud.state().LoseLife();
  EXPECT_EQ(hud.text("Hud/Lives/Extra").text, "+1");
  EXPECT_EQ(hud.Row(), std::vector<std::string>(5, kPink));
  hud.state().LoseLife();
  EXPECT_FALSE(hud.Shown("Hud/Lives/Extra"));
  EXPECT_EQ(hud.Row(), std::vector<std::string>(5, kPink));
  EXPECT_FALSE(hud.icon(4).popping());
  hud.state().LoseLife();
  EXPECT_EQ(hud.Row()[4], kLost);
  EXPECT_TRUE(hud.icon(4).popping());
  EXPECT_EQ(hud.Count("error"), 0);
}

// An icon catalogue without a colour is reported once at start; a look of that colour
// leaves the icons as they were, and the lost life and the run's start still happen.
TEST(LivesBar, AColourWithoutAnIconBodyIsReportedOnceAndTheRunGoesOn) {
  Hud hud;
  for (int i = 0; i < 5; ++i) {
    auto& bodies = hud.icon(i).bodies;
    std::erase_if(bodies, [](const game::LookBody& b) { return b.color == ColorType::Red; });
  }
  hud.Step();
  EXPECT_EQ(hud.Errors("Cannot find body sprite for: Red (life icons)"), 1);

  hud.look().SetCombination({EarType::Horns, WingType::Bird, ColorType::Red});
  EXPECT_EQ(hud.Row(), std::vector<std::string>(5, kPink));
  // A hit: the life goes and the invulnerability after it starts.
  auto& stranger = hud.eng->scene().CreateObject("Stranger");
  auto& npc = stranger.AddComponent<game::Npc>();
  npc.combinationType = {EarType::Long, WingType::Bird, ColorType::Purple};
  hud.Get<game::Player>("Player").CannotEatNpc(npc);
  EXPECT_EQ(hud.state().numLives(), 4);
  EXPECT_TRUE(hud.Get<game::InvulnerableBehavior>("Player").IsInvulnerable());
  EXPECT_EQ(hud.Row()[4], kLost);
  hud.state().CompleteTutorial(false);
  EXPECT_TRUE(hud.state().tutorialComplete());
  EXPECT_TRUE(hud.state().jumpEnabled);
  EXPECT_TRUE(hud.Shown("Hud/Score"));
  EXPECT_EQ(hud.Count("error"), 1);
}

TEST(LivesBar, AHiddenRowCatchesUpWhenShownAndARemovedOneIsNeverReached) {
  Hud hud;
  hud.Object("Hud/Lives").SetActive(false);
  hud.Step();
  const CombinationType red{EarType::Horns, WingType::Bird, ColorType::Red};
  hud.look().SetCombination(red);
  hud.state().LoseLife();
  hud.Object("Hud/Lives").SetActive(true);
  hud.Step();
  const std::string r = "Horns Bird Red";
  EXPECT_EQ(hud.Row(), (std::vector<std::string>{r, r, r, r, kLost}));

  hud.eng->scene().Destroy(hud.Object("Hud/Lives"));
  hud.Step();
  hud.look().SetCombination({EarType::Long, WingType::None, ColorType::Blue});
  hud.state().LoseLife();
  hud.Step();
  EXPECT_EQ(hud.state().numLives(), 3);
  EXPECT_EQ(hud.Count("error"), 0);
}

TEST(ScoreText, IsSilentInTheTutorialThenCountsFromZero) {
  Hud hud;
  hud.Step();
  engine::Text& score = hud.text("Hud/Score");
  const std::string before = score.text;
  hud.state().IncrementTimesEaten();
  EXPECT_FALSE(hud.Shown("Hud/Score"));
  EXPECT_EQ(score.text, before);

  hud.state().CompleteTutorial(true);
  EXPECT_TRUE(hud.Shown("Hud/Score"));
  EXPECT_EQ(score.text, "Score: 0");
  for (int i = 0; i < 12; ++i) hud.state().IncrementTimesEaten();
  EXPECT_EQ(score.text, "Score: 12");
}

TEST(GameOverPanel, ShowsTheScoreAndKeepsTheBestAcrossLaunches) {
  const std::string settings = ui_testing::FreshSettingsPath();
  {
    Hud hud({}, settings);
    hud.Step();
    hud.state().CompleteTutorial(true);
    for (int i = 0; i < 3; ++i) hud.state().IncrementTimesEaten();
    hud.state().GameOver();
    hud.Step();
    EXPECT_TRUE(hud.Shown("GameOverUi"));
    EXPECT_EQ(hud.text("GameOverUi/Box/Score").text, "Score: 3");
    EXPECT_EQ(hud.text("GameOverUi/Box/Best").text, "Best: 3");
    EXPECT_TRUE(hud.Shown("GameOverUi/Box/NewBest"));
    hud.Step(30);
    EXPECT_EQ(hud.panel().fade(), 1.0f);
    EXPECT_FLOAT_EQ(hud.Get<engine::Image>("GameOverUi/Dim").color.a, 0.62f);
    // The panel's button plays again at once, as the menu's does: no menu on the new run.
    hud.Click("GameOverUi/Box/PlayAgainButton");
    hud.Step(2);
    EXPECT_FALSE(hud.state().gameOver());
    EXPECT_FALSE(hud.menu().MenuShown());
    EXPECT_FALSE(hud.Shown("GameOverUi"));
    EXPECT_EQ(hud.panel().bestScore(), 3);
  }
  {
    Hud hud({}, settings);  // the next launch: a lower score leaves the best alone
    hud.Step();
    EXPECT_EQ(hud.panel().bestScore(), 3);
    hud.state().CompleteTutorial(true);
    hud.state().IncrementTimesEaten();
    hud.state().GameOver();
    hud.Step();
    EXPECT_EQ(hud.text("GameOverUi/Box/Score").text, "Score: 1");
    EXPECT_EQ(hud.text("GameOverUi/Box/Best").text, "Best: 3");
    EXPECT_FALSE(hud.Shown("GameOverUi/Box/NewBest"));
    EXPECT_EQ(hud.store().GetInt("bestScore"), 3);
  }
  {
    Hud hud({}, settings);  // a run that ends in the middle is kept too
    hud.Step();
    hud.state().CompleteTutorial(true);
    for (int i = 0; i < 8; ++i) hud.state().IncrementTimesEaten();
    hud.eng->Quit();
    hud.Step();
  }
  engine::SettingsStore reread(settings);
  EXPECT_EQ(reread.GetInt("bestScore"), 8);
}

// What a hand-edited or foreign file may hold in the best score's place.
TEST(GameOverPanel, AStoredBestThatIsNoScoreCountsAsNoneAndIsReplaced) {
  struct Case {
    const char* stored;
    int best;
  };
  for (const Case c : {Case{"7.9", 7}, Case{"-3", 0}, Case{"12", 12}}) {
    const std::string settings = ui_testing::FreshSettingsPath();
    { std::ofstream(settings) << "{\"bestScore\": " << c.stored << "}"; }
    Hud hud({}, settings);
    hud.Step();
    EXPECT_EQ(hud.panel().bestScore(), c.best) << c.stored;
    hud.state().CompleteTutorial(true);
    for (int i = 0; i < 9; ++i) hud.state().IncrementTimesEaten();
    hud.state().GameOver();
    hud.Step();
    EXPECT_EQ(hud.store().GetInt("bestScore"), std::max(9, c.best)) << c.stored;
  }
}

// A fade or pop of no length is instant: no 0/0 reaches a colour or a size.
TEST(GameOverPanel, FadesAndPopsOfNoLengthAreInstant) {
  for (const char* length : {"0", "-1"}) {
    Hud hud({std::string("Hud/GameOverPanel.fadeInTime=") + length,
             std::string("Hud/Lives/Life4/Icon/LifeSpriteController.popTime=") + length});
    hud.Step();
    hud.state().LoseLife();
    EXPECT_FALSE(hud.icon(4).popping()) << length;
    hud.Step();
    const engine::RectTransform& body = hud.Get<engine::RectTransform>("Hud/Lives/Life4/Icon/Body");
    EXPECT_TRUE(std::isfinite(body.size.x) && std::isfinite(body.offset.y)) << length;
    EXPECT_EQ(body.size.x, hud.Get<engine::RectTransform>("Hud/Lives/Life0/Icon/Body").size.x) << length;

    hud.state().GameOver();
    hud.Step();
    EXPECT_EQ(hud.panel().fade(), 1.0f) << length;
    EXPECT_FLOAT_EQ(hud.Get<engine::Image>("GameOverUi/Dim").color.a, 0.62f) << length;
    EXPECT_EQ(hud.text("GameOverUi/Box/Title").color.a, 1.0f) << length;
  }
}

}  // namespace

namespace {

// Every stage of the shipped table, entered by the creatures eaten: its banner (with the
// stage sound from the second on), then the stage's sky and music loop once the banner is gone.
TEST(StageBanner, EachStageShowsItsBannerWithASoundAndBringsItsSkyAndMusic) {
  Hud hud;
  hud.Step();
  auto& progress = hud.Get<game::GameProgress>("GameState");
  ASSERT_EQ(progress.StageCount(), 5);
  const struct {
    int stage;
    const char* title;
    const char* subtitle;
    const char* music;
    const char* sky;
  } stages[] = {{1, "Stage 1 of 5", "", "sounds/music_loop.wav", "#9fd8f0"},
                {2, "Stage 2 of 5", "Faster now!", "sounds/music_stage_2.wav", "#7fc4ec"},
                {3, "Stage 3 of 5", "Faster now!", "sounds/music_stage_3.wav", "#f4dca6"},
                {4, "Stage 4 of 5", "Faster now!", "sounds/music_stage_4.wav", "#f3ad86"},
                {5, "Final stage", "Faster now!", "sounds/music_stage_5.wav", "#a99ad6"}};
  auto hex = [](engine::Color c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
    return std::string(out);
  };
  for (const auto& st : stages) {
    const int sounds = hud.Count("sound", "clip", "sounds/stage_up.wav");
    if (st.stage == 1) {
      hud.state().CompleteTutorial(true);
    } else {
      while (progress.stageIndex < st.stage) hud.state().IncrementTimesEaten();
    }
    hud.Step();
    EXPECT_TRUE(hud.Shown("Hud/StageBanner")) << st.title;
    EXPECT_EQ(hud.text("Hud/StageBanner/Title").text, st.title);
    EXPECT_EQ(hud.text("Hud/StageBanner/Subtitle").text, st.subtitle);
    // The first stage starts the run, which has its own sound.
    EXPECT_EQ(hud.Count("sound", "clip", "sounds/stage_up.wav") - sounds, st.stage > 1 ? 1 : 0) << st.title;
    EXPECT_EQ(hud.Get<engine::AudioSource>("Music").clip.path, st.music);
    hud.Step(150);  // 2.5 s: the banner has gone, the sky has turned
    EXPECT_FALSE(hud.Shown("Hud/StageBanner")) << st.title;
    EXPECT_EQ(hex(hud.Get<engine::Camera>("Camera").backgroundColor), st.sky) << st.title;
  }
  EXPECT_EQ(hud.Count("error"), 0);
}

// A restart reloads the scene: the next run starts in the first light and the first loop.
TEST(StageBanner, ARestartBeginsWithTheFirstSkyAndLoop) {
  Hud hud;
  hud.Step();
  hud.state().CompleteTutorial(true);
  while (hud.Get<game::GameProgress>("GameState").stageIndex < 3) hud.state().IncrementTimesEaten();
  hud.Step(200);
  hud.state().Restart();
  hud.Step(2);
  EXPECT_EQ(hud.Get<engine::AudioSource>("Music").clip.path, "sounds/music_loop.wav");
  const engine::Color sky = hud.Get<engine::Camera>("Camera").backgroundColor;
  EXPECT_NEAR(sky.b, 0xf0 / 255.0f, 0.01f);
  EXPECT_FALSE(hud.Shown("Hud/StageBanner"));
}

}  // namespace

namespace {

// The lowest and highest drawing order of everything an object and its children draw.
std::pair<int, int> Orders(const engine::GameObject& o) {
  std::vector<engine::Drawable*> drawables;
  o.GetComponentsInChildren(drawables);
  std::vector<engine::DrawQuad> quads;
  for (const engine::Drawable* d : drawables)
    if (d->enabled && d->gameObject().ActiveInHierarchy()) d->CollectQuads(quads);
  std::pair<int, int> out{1 << 30, -(1 << 30)};
  for (const auto& q : quads) out = {std::min(out.first, q.order), std::max(out.second, q.order)};
  return out;
}

// A creature that costs a life is drawn behind the player it hits, its storm cloud too,
// and stays behind it when that hit ends the game.
TEST(DrawOrder, ThePlayerIsInFrontOfTheCreatureThatHitsItAndAtGameOver) {
  Hud hud;
  hud.Step();
  hud.state().CompleteTutorial(true);
  auto& spawner = hud.Get<game::NpcSpawner>("NpcSpawner");
  const auto tmpl = hud.eng->assets().Load<engine::Template>("templates/creatures/long_bird_purple.json");
  engine::GameObject& player = hud.Object("Player");
  auto hitBy = [&] {
    // Only the creature of this hit: one the timer sent could reach the player meanwhile
    // and be eaten, changing the look so that this one is eaten too.
    for (engine::GameObject* other : spawner.gameObject().children()) hud.eng->scene().Destroy(*other);
    engine::GameObject& creature = spawner.Spawn(*tmpl);
    creature.SetPosition(player.Position());
    return creature.ToRef();
  };
  for (int lives = 4; lives >= -1; --lives) {
    auto creature = hitBy();
    hud.Step(2);
    ASSERT_TRUE(creature);
    if (lives >= 0) {
      ASSERT_EQ(hud.state().numLives(), lives);
    } else {
      ASSERT_TRUE(hud.state().gameOver());
    }
    const auto [creatureLow, creatureHigh] = Orders(*creature);
    const auto [playerLow, playerHigh] = Orders(player);
    EXPECT_GT(creatureHigh, creatureLow);  // its parts and cloud were drawn
    EXPECT_LT(creatureHigh, playerLow) << "lives " << lives;
    if (lives < 0) break;
    hud.eng->scene().Destroy(*creature);
    hud.Step(130);  // the blink after the hit is over
  }
}

}  // namespace

namespace {

// The scenery's layers in the shipped scene: the ground (with what grows on it) nearest and
// fastest, then trees, hills and clouds, each slower than the one before; a creature
// still walks at the game's walk speed on screen, whatever the ground does.
TEST(Scenery, TheGroundIsTheFastestLayerAndCreaturesKeepTheirSpeedOnScreen) {
  Hud hud;
  hud.Step();
  hud.state().CompleteTutorial(true);
  auto& ground = hud.Get<game::GroundScroller>("World");
  const float groundSpeed = -ground.speed;
  auto slowest = [](const game::BackgroundSpawner& s) { return std::min(-s.xSpeed.minimum, -s.xSpeed.maximum); };
  auto fastest = [](const game::BackgroundSpawner& s) { return std::max(-s.xSpeed.minimum, -s.xSpeed.maximum); };
  const auto& trees = hud.Get<game::BackgroundSpawner>("World/Trees");
  const auto& hills = hud.Get<game::BackgroundSpawner>("World/Hills");
  const auto& clouds = hud.Get<game::BackgroundSpawner>("World/Clouds");
  EXPECT_GT(groundSpeed, fastest(trees));
  EXPECT_GT(slowest(trees), fastest(hills));
  EXPECT_GT(slowest(hills), fastest(clouds));
  EXPECT_GT(slowest(clouds), 0.0f);

  // One second of play: the ground and its decorations move by the ground's speed together,
  // a creature by the walk speed, on screen.
  const auto tmpl = hud.eng->assets().Load<engine::Template>("templates/creatures/long_bird_purple.json");
  engine::GameObject& creature = hud.Get<game::NpcSpawner>("NpcSpawner").Spawn(*tmpl);
  hud.Step();
  engine::GameObject& doodads = hud.Object("World/Ground/Doodads");
  ASSERT_FALSE(doodads.children().empty());
  const engine::GameObject& flower = *doodads.children().front();
  const float groundAt = hud.Object("World/Ground").Position().x, flowerAt = flower.Position().x;
  const float creatureAt = creature.Position().x;
  hud.Step(60);
  const float timeScale = hud.eng->TimeScale();
  EXPECT_NEAR(hud.Object("World/Ground").Position().x - groundAt, -groundSpeed * timeScale, 0.02f);
  EXPECT_NEAR(flower.Position().x - flowerAt, -groundSpeed * timeScale, 0.02f);
  EXPECT_NEAR(creature.Position().x - creatureAt, -hud.state().npcWalkSpeed * timeScale, 0.02f);
  EXPECT_FLOAT_EQ(hud.state().npcWalkSpeed, 3.0f);
}

}  // namespace

namespace {

// A panel's border is a rectangle under its fill: faded in with the fill, or the box shows
// as a pale block for the length of the fade.
TEST(FadeIn, TheGameOverBoxAndTheStageBannerFadeTheirBordersWithTheirFills) {
  Hud hud;
  hud.Step();
  hud.state().CompleteTutorial(true);
  hud.Step();
  const auto& banner = hud.Get<engine::Panel>("Hud/StageBanner");
  EXPECT_LT(banner.borderColor.a, 0.3f);
  EXPECT_FLOAT_EQ(banner.borderColor.a, banner.color.a);
  hud.Step(30);
  EXPECT_FLOAT_EQ(banner.borderColor.a, 1.0f);

  hud.state().GameOver();
  hud.Step();
  const auto& box = hud.Get<engine::Panel>("GameOverUi/Box");
  EXPECT_LT(box.borderColor.a, 0.2f);
  EXPECT_FLOAT_EQ(box.borderColor.a, box.color.a);
  hud.Step(40);
  EXPECT_FLOAT_EQ(box.borderColor.a, 1.0f);
}

}  // namespace
