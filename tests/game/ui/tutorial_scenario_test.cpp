// The guided tutorial through the headless runner, read from the trace: its messages
// follow what the player does and promise only what the game does at that moment.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include <string>
#include <vector>

#include "engine/ui/selectable.h"
#include "support/headless_run.h"

namespace {

using testing_support::HeadlessRun;

std::vector<nlohmann::json> Messages(const HeadlessRun& run) { return run.OfType("tutorial"); }

// The colour of one pixel of a screenshot, red, green and blue.
std::array<int, 3> PixelAt(const std::string& path, int x, int y) {
  std::array<int, 3> out{-1, -1, -1};
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return out;
  SDL_Surface* img = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  const auto* p = static_cast<const std::uint8_t*>(img->pixels) + y * img->pitch + x * 4;
  out = {p[0], p[1], p[2]};
  SDL_FreeSurface(img);
  return out;
}

long FrameOf(const std::vector<nlohmann::json>& records, std::size_t i) { return records.at(i)["frame"].get<long>(); }

// With the keyboard only: jumping comes on with the message that asks for it, the jump in
// the air named is the one the look allows, the creature to eat shares a trait named in
// the message and is eaten, the one under the storm cloud costs a life, and Tab at the
// last message starts the run as a tutorial completed.
TEST(TutorialScenario, TheMessagesFollowThePlayerThroughTheTutorial) {
  struct Case {
    const char* look;
    const char* airMessage;
    const char* trait;
    const char* eaten;
    const char* avoided;
  };
  const Case cases[] = {
      {R"({"earType": "Round", "wingType": "None", "colorType": "Pink"})", "Jump again in the air: a double jump",
       "shares your ears:", "RoundBatGreen", "Horns Bird Red"},
      {R"({"earType": "Horns", "wingType": "Bird", "colorType": "Red"})", "Jump again in the air to hover for a moment",
       "shares your wings:", "LongBirdPurple", "Horns Bat Grey"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    HeadlessRun run("tutorial-keys");
    run.Script(R"({"steps": [{"frame": 10, "press": "Space"}, {"frame": 60, "press": "Space"},
                             {"frame": 80, "press": "Space"}, {"frame": 1700, "press": "Tab"}]})");
    ASSERT_EQ(run.Run({"--frames", "1760", "--device", "none", "--set",
                       std::string("Player/Player.combinationType=") + c.look}),
              0)
        << run.Stderr();
    EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error").front().dump();

    const auto messages = Messages(run);
    std::vector<std::string> steps;
    for (auto& m : messages) steps.push_back(m["step"]);
    ASSERT_EQ(steps, (std::vector<std::string>{"Jump", "AirJump", "Eat", "Eaten", "Avoid", "Avoid", "Done"}));

    // Jumping is on from the message that asks for it, not before: Space at frame 10 did nothing.
    EXPECT_EQ(messages[0]["message"], "Press Space to jump");
    const auto on = run.Find("flag", "jumpEnabled", true);
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on[0]["frame"], messages[0]["frame"]);
    const auto phases = run.OfType("jumpPhase");
    ASSERT_FALSE(phases.empty());
    EXPECT_GE(phases[0]["frame"].get<long>(), 60);

    EXPECT_EQ(messages[1]["message"], c.airMessage);
    EXPECT_NE(messages[2]["message"].get<std::string>().find(c.trait), std::string::npos) << messages[2]["message"];

    // The creature sent is eaten, after the message said it would be.
    const auto spawns = run.OfType("spawn");
    ASSERT_GE(spawns.size(), 2u);
    EXPECT_EQ(spawns[0]["template"], c.eaten);
    EXPECT_EQ(spawns[0]["frame"], messages[2]["frame"]);
    EXPECT_GT(spawns[0]["x"].get<double>(), 13.34) << "sent in from beyond the view's edge";
    const auto eaten = run.OfType("eaten");
    ASSERT_EQ(eaten.size(), 1u);
    EXPECT_EQ(eaten[0]["name"], c.eaten);
    EXPECT_GE(FrameOf(messages, 3), FrameOf(eaten, 0));
    EXPECT_LE(FrameOf(messages, 3), FrameOf(eaten, 0) + 1);

    // The one under the storm cloud costs a life; the message says so once it has.
    EXPECT_EQ(spawns[1]["frame"], messages[4]["frame"]);
    const auto hurt = run.OfType("hurt");
    ASSERT_EQ(hurt.size(), 1u);
    EXPECT_EQ(hurt[0]["look"], c.avoided);
    EXPECT_EQ(hurt[0]["numLives"], 4);
    EXPECT_GE(FrameOf(messages, 5), FrameOf(hurt, 0));
    EXPECT_NE(messages[5]["message"].get<std::string>().find("cost a life"), std::string::npos);

    // Without a device the last message names Tab only; Tab there completes the tutorial.
    EXPECT_EQ(messages[6]["message"], "Press Tab to start the scored run");
    EXPECT_LT(FrameOf(messages, 6), 1700);
    const auto started = run.OfType("analytics");
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started[0]["event"], "GameStarted");
    EXPECT_EQ(started[0]["frame"], 1700);
    EXPECT_EQ(started[0]["SkippedTutorial"], false);
    EXPECT_EQ(run.Find("counter", "numLives", 5, 1700, 1700).size(), 1u) << "the run starts with every life";
  }
}

// A creature to eat that the player jumps over is followed by another, and the message
// says it got away; one under the storm cloud jumped over costs nothing, and the last
// message follows once it is past. Each is jumped over with a jump and a double jump
// just before it arrives (about 7.5 s after it is sent).
TEST(TutorialScenario, ACreatureJumpedOverIsFollowedByTheNextStep) {
  HeadlessRun run("tutorial-over");
  run.Script(R"({"steps": [{"frame": 60, "press": "Space"}, {"frame": 80, "press": "Space"},
                           {"frame": 480, "press": "Space"}, {"frame": 500, "press": "Space"},
                           {"frame": 1647, "press": "Space"}, {"frame": 1667, "press": "Space"}]})");
  ASSERT_EQ(run.Run({"--frames", "1900", "--device", "none"}), 0) << run.Stderr();
  EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error").front().dump();

  const auto messages = Messages(run);
  std::vector<std::string> steps;
  for (auto& m : messages) steps.push_back(m["step"]);
  ASSERT_EQ(steps, (std::vector<std::string>{"Jump", "AirJump", "Eat", "Eat", "Eaten", "Avoid", "Done"}));
  EXPECT_EQ(messages[3]["message"], "It got away! This one shares your ears too:\nstay on the ground and let it reach you");
  const auto spawns = run.OfType("spawn");
  ASSERT_GE(spawns.size(), 3u);
  EXPECT_EQ(spawns[1]["template"], "RoundBatGreen");
  EXPECT_EQ(spawns[1]["frame"], messages[3]["frame"]);
  ASSERT_EQ(run.OfType("eaten").size(), 1u);
  EXPECT_TRUE(run.OfType("hurt").empty()) << "jumped over";
  EXPECT_EQ(run.Find("counter", "numLives", 4).size(), 0u);
}

// Tab before the last message skips the tutorial: the guide stops, and says nothing more.
TEST(TutorialScenario, TabEarlierSkipsTheTutorial) {
  HeadlessRun run("tutorial-skip");
  run.Script(R"({"steps": [{"frame": 60, "press": "Space"}, {"frame": 100, "press": "Tab"}]})");
  ASSERT_EQ(run.Run({"--frames", "400", "--device", "none"}), 0) << run.Stderr();
  const auto started = run.OfType("analytics");
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started[0]["SkippedTutorial"], true);
  for (auto& m : Messages(run)) EXPECT_LT(m["frame"].get<long>(), 100) << m.dump();
  for (auto& s : run.OfType("spawn")) {
    if (s["frame"].get<long>() < 100) {
      EXPECT_EQ(s["template"], "RoundBatGreen");
    }
  }
}

// A phone's page starts the words at touch: the first message speaks of a tap before any
// finger came; a key then turns them to keys, as any input does.
TEST(TutorialScenario, AFirstKindOfTouchSpeaksOfTapsUntilAKeyIsUsed) {
  HeadlessRun run("tutorial-first-touch");
  run.Script(R"({"steps": [{"frame": 60, "press": "Space"}]})");
  ASSERT_EQ(run.Run({"--frames", "200", "--device", "none", "--set", "Menu/InputKind.firstKind=\"Touch\""}), 0)
      << run.Stderr();
  const auto messages = Messages(run);
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0]["message"], "Tap the screen to jump");
  EXPECT_LT(messages[0]["frame"].get<long>(), 60);
  EXPECT_EQ(messages.back()["message"].get<std::string>().find("Tap"), std::string::npos)
      << "after Space: " << messages.back().dump();
}

// Tab while a menu is open during the tutorial: the menu, closing, shows again what it
// hid, the tutorial's box among them; its last message then fades out rather than
// staying over the scored run.
TEST(TutorialScenario, TheLastMessageGoesAlsoWhenAMenuShowsTheBoxAgain) {
  HeadlessRun run("tutorial-menu");
  run.showMenu = true;
  run.Script(R"({"steps": [{"frame": 3, "call": "Menu/Menu.HideMenu"}, {"frame": 100, "call": ["Menu/Menu.ShowMenu", true]},
                           {"frame": 110, "press": "Tab"}, {"frame": 120, "call": "Menu/Menu.HideMenu"},
                           {"frame": 90, "screenshot": "up.png"}, {"frame": 300, "screenshot": "run.png"}]})");
  // Frame 300: the first stage's banner, over the same spot, has gone too.
  ASSERT_EQ(run.Run({"--frames", "301", "--device", "none"}), 0) << run.Stderr();
  EXPECT_EQ(run.Find("flag", "tutorialComplete", true).at(0)["frame"], 110);
  // The middle of the box, below the row of lives: its dark blue while the message is up,
  // the sky once it has gone.
  const auto up = PixelAt(run.Path("up.png"), 640, 150), gone = PixelAt(run.Path("run.png"), 640, 150);
  EXPECT_LT(up[2], 100) << "the box is up";
  EXPECT_GT(gone[2], 200) << "the sky, not the box";
}

// With the virtual device connected the messages name the squeeze, and at the last one a
// squeeze held for a second starts the run; a shorter one does not.
TEST(TutorialScenario, WithADeviceASqueezeHeldStartsTheRun) {
  HeadlessRun run("tutorial-device");
  run.Script(R"({"steps": [
    {"frame": 260, "squeeze": 42000}, {"frame": 272, "squeeze": 12000},
    {"frame": 284, "squeeze": 42000}, {"frame": 296, "squeeze": 12000},
    {"frame": 1600, "squeeze": 42000}, {"frame": 1630, "squeeze": 12000},
    {"frame": 1700, "squeeze": 42000}, {"frame": 1800, "squeeze": 12000}]})");
  ASSERT_EQ(run.Run({"--frames", "1850", "--device", "sim:noise=off"}), 0) << run.Stderr();
  EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error").front().dump();

  const auto messages = Messages(run);
  ASSERT_GE(messages.size(), 2u);
  // The device connects some seconds in: the jump message is worded again once it has.
  EXPECT_EQ(messages[0]["message"], "Press Space to jump");
  EXPECT_EQ(messages[1]["step"], "Jump");
  EXPECT_EQ(messages[1]["message"], "Squeeze the device to jump");
  EXPECT_EQ(messages.back()["step"], "Done");
  EXPECT_EQ(messages.back()["message"], "Hold a squeeze to start the scored run");
  EXPECT_LT(FrameOf(messages, messages.size() - 1), 1600);

  const auto complete = run.Find("flag", "tutorialComplete", true);
  ASSERT_EQ(complete.size(), 1u);
  // Held from its detection a few samples after frame 1700, for a second (60 frames).
  EXPECT_GE(FrameOf(complete, 0), 1760);
  EXPECT_LE(FrameOf(complete, 0), 1770);
  const auto started = run.OfType("analytics");
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started[0]["SkippedTutorial"], false);
}

}  // namespace

namespace {

// A whole run by touch alone, no key pressed: the first launch's page, the tutorial (its
// messages speak of taps), its "Start the run" button, the game over and "Play again".
TEST(TutorialScenario, ARunByTouchAloneSpeaksOfTapsAndEndsByItsButtons) {
  HeadlessRun run("tutorial-touch");
  run.showMenu = true;
  run.Script(R"({"steps": [
    {"frame": 2, "tap": "Menu/Instructions/Box/PlayButton"},
    {"frame": 60, "touchDown": 1}, {"frame": 62, "touchUp": 1},
    {"frame": 80, "touchDown": 1}, {"frame": 82, "touchUp": 1},
    {"frame": 1720, "tap": "TutorialText/StartRunButton"},
    {"frame": 1760, "call": "GameState/GameState.GameOver"},
    {"frame": 1800, "tap": "GameOverUi/Box/PlayAgainButton"},
    {"frame": 1880, "screenshot": "again.png"}]})");
  ASSERT_EQ(run.Run({"--frames", "1900", "--device", "none"}), 0) << run.Stderr();
  EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error").front().dump();

  const auto messages = Messages(run);
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0]["message"], "Tap the screen to jump");
  std::string done;
  for (const auto& m : messages)
    if (m["step"] == "Done") done = m["message"];
  EXPECT_EQ(done, "Tap \"Start the run\" when you are ready");
  for (const auto& m : messages) {
    const std::string text = m["message"];
    for (const char* key : {"Space", "Tab", "Esc", "press"})
      EXPECT_EQ(text.find(key), std::string::npos) << text;
  }
  const auto started = run.OfType("analytics");
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started[0]["event"], "GameStarted");
  EXPECT_EQ(started[0]["frame"], 1720);
  EXPECT_EQ(started[0]["SkippedTutorial"], false);

  // Play again: a new scene whose tutorial goes on at once and still speaks of taps.
  const auto scenes = run.OfType("scene");
  ASSERT_EQ(scenes.size(), 2u);
  const long again = scenes[1]["frame"].get<long>();
  EXPECT_GT(again, 1800);
  EXPECT_LE(again, 1802);
  EXPECT_TRUE(run.Find("flag", "paused", true, again + 1).empty()) << "the menu stays down";
  bool tapWording = false;
  for (const auto& m : messages)
    if (m["frame"].get<long>() > again) tapWording |= m["message"] == "Tap the screen to jump";
  EXPECT_TRUE(tapWording);
}

}  // namespace

namespace {

double Luminance(double r, double g, double b) {
  auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The tutorial's box is opaque, so its words read the same over sky, clouds and trees;
// and the keys' focus outline stands out from the pages' box.
TEST(TutorialScenario, TheBoxHidesWhatIsBehindItsWordsAndTheFocusOutlineStandsOut) {
  SDL_Surface* loaded = IMG_Load(CHOMP_ASSET_DIR "/sprites/ui/message_box.png");
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* img = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  const auto* p = static_cast<const std::uint8_t*>(img->pixels) + (img->h / 2) * img->pitch + (img->w / 2) * 4;
  const double box = Luminance(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
  const int alpha = p[3];
  SDL_FreeSurface(img);
  EXPECT_EQ(alpha, 255) << "nothing shows through";

  std::ifstream in(CHOMP_ASSET_DIR "/scenes/game.json");
  const nlohmann::json scene = nlohmann::json::parse(in);
  nlohmann::json color;
  for (const auto& o : scene["objects"])
    if (o["name"] == "TutorialText")
      for (const auto& c : o["children"][0]["children"][0]["components"])
        if (c["type"] == "Text") color = c["color"];
  ASSERT_TRUE(color.is_array());
  EXPECT_GE(Contrast(Luminance(color[0], color[1], color[2]), box), 4.5);

  const engine::ControlLooks looks;
  const double pageBox = Luminance(0x1b / 255.0, 0x26 / 255.0, 0x3b / 255.0);
  EXPECT_GE(Contrast(Luminance(looks.outline.r, looks.outline.g, looks.outline.b), pageBox), 3.0);
}

}  // namespace
