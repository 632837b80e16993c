// The command line: one table for parsing and --help, values the game would not honour refused,
// and what a run reports through its exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "engine/core/file_path.h"
#include "support/headless_run.h"

namespace {

using testing_support::HeadlessRun;

app::Options Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "chimera-chomp");
  return app::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

std::string UsageMessage(std::vector<const char*> args) {
  try {
    Parse(std::move(args));
  } catch (const app::UsageError& e) {
    return e.message;
  }
  return "(accepted)";
}

TEST(CommandLine, ReadsEachOptionOfTheTable) {
  const app::Options o = Parse({"--headless", "--frames", "7", "--dt=0.05", "--set", "A/B.c=1", "--set", "A/B.d=2",
                                "--seed", "-3", "--device", "none", "--screenshot", "s.png"});
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 7);
  EXPECT_DOUBLE_EQ(o.dt, 0.05);
  EXPECT_EQ(o.sets, (std::vector<std::string>{"A/B.c=1", "A/B.d=2"}));
  EXPECT_TRUE(o.seeded);
  EXPECT_EQ(o.seed, -3);
  EXPECT_EQ(o.device, "none");
  EXPECT_EQ(o.screenshot, "s.png");
  // Headless defaults fill only what was not given.
  const app::Options d = Parse({"--headless"});
  EXPECT_EQ(d.frames, 60);
  EXPECT_DOUBLE_EQ(d.dt, 1.0 / 60);
  EXPECT_EQ(Parse({}).frames, -1);
}

TEST(CommandLine, RefusesValuesTheGameWouldNotHonour) {
  const struct {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{"--frames", "99999999999999999999"}, "--frames needs a whole number of frames (0 or more), not \"99999999999999999999\""},
      {{"--frames", "-1"}, "--frames needs a whole number"},
      {{"--frames", "12x"}, "--frames needs a whole number"},
      {{"--frames", ""}, "--frames needs a whole number"},
      {{"--dt", "0.5"}, "--dt needs a frame length in seconds above 0 and at most 0.1 (the engine counts a longer frame as 0.1 s)"},
      {{"--dt", "0.10001"}, "at most 0.1"},
      {{"--dt", "0"}, "--dt needs a frame length"},
      {{"--dt", "nan"}, "--dt needs a frame length"},
      {{"--dt", "1e400"}, "--dt needs a frame length"},
      {{"--seed", "2147483648"}, "--seed needs a whole number (32-bit)"},
      {{"--scene"}, "--scene needs a value (FILE)"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--fps", "60"}, "unknown option \"--fps\""},
  };
  for (const auto& c : cases) {
    const std::string message = UsageMessage(c.args);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.args[0] << ": " << message;
  }
  EXPECT_DOUBLE_EQ(Parse({"--dt", "0.1"}).dt, 0.1);
}

// The README shows --help as it is: both come from the table, and this keeps them together.
TEST(CommandLine, TheReadmeShowsTheHelpText) {
  std::ifstream in(std::string(CHOMP_SOURCE_DIR) + "/README.md");
  std::stringstream s;
  s << in.rdbuf();
  const std::string readme = s.str();
  const auto section = readme.find("## Command line");
  ASSERT_NE(section, std::string::npos);
  const auto open = readme.find("```\n", section);
  const auto close = readme.find("```\n", open + 4);
  ASSERT_NE(close, std::string::npos);
  EXPECT_EQ(readme.substr(open + 4, close - open - 4), app::HelpText());
}

TEST(CommandLine, ABadCommandLineExitsWithTwo) {
  HeadlessRun run("usage");
  EXPECT_EQ(run.Run({"--frames", "99999999999999999999"}), 2);
  EXPECT_NE(run.Stderr().find("--frames needs a whole number"), std::string::npos) << run.Stderr();
  EXPECT_EQ(run.Run({"--help"}), 0);
  EXPECT_EQ(run.Stdout(), app::HelpText());
}

// Windows hands a program one command line that it splits itself: quotes, spaces and
// backslashes must come through as they were given, as JSON values of --set need.
TEST(CommandLine, ArgumentsReachTheGameAsTheyWereGiven) {
  HeadlessRun run("arguments");
  for (const std::string arg : {"--x=\"a b\"", "--x=C:\\dir\\", "--x=\\\"q\\\"", "--x= \t"}) {
    SCOPED_TRACE(arg);
    EXPECT_EQ(run.Run({arg}), 2);
    EXPECT_NE(run.Stderr().find("unknown option \"" + arg + "\""), std::string::npos) << run.Stderr();
  }
}

TEST(Screenshots, AFailedScreenshotExitsNonZero) {
  {
    HeadlessRun run("shot-no-frame");
    EXPECT_EQ(run.Run({"--frames", "0", "--device", "none", "--screenshot", "end.png"}), 1);
    EXPECT_NE(run.Stderr().find("could not save the screenshot end.png"), std::string::npos) << run.Stderr();
  }
  {
    // The step's file cannot be written (a folder sits where the file should go).
    HeadlessRun run("shot-step");
    std::filesystem::create_directories(run.Path("taken.png"));
    run.Script(R"({"steps": [{"frame": 2, "screenshot": "taken.png"}, {"frame": 3, "screenshot": "fine.png"}]})");
    EXPECT_EQ(run.Run({"--frames", "5", "--device", "none"}), 1);
    EXPECT_NE(run.Stderr().find("1 screenshot step(s) of the script not saved"), std::string::npos) << run.Stderr();
    EXPECT_TRUE(std::filesystem::exists(run.Path("fine.png")));
    ASSERT_EQ(run.OfType("error").size(), 1u);
    EXPECT_EQ(run.OfType("error")[0]["frame"], 2);
  }
}

TEST(Screenshots, NeverMakeFolders) {
  {
    HeadlessRun run("shot-folder");
    EXPECT_EQ(run.Run({"--frames", "2", "--device", "none", "--screenshot", "typo/end.png"}), 1);
    EXPECT_NE(run.Stderr().find("--screenshot typo/end.png: the folder \"typo\" does not exist"), std::string::npos)
        << run.Stderr();
    EXPECT_FALSE(std::filesystem::exists(run.Path("typo")));
  }
  {
    HeadlessRun run("shot-step-folder");
    run.Script(R"({"steps": [{"frame": 1, "screenshot": "shots/a.png"}]})");
    EXPECT_EQ(run.Run({"--frames", "3", "--device", "none"}), 1);
    EXPECT_NE(run.Stderr().find("/steps/0/screenshot: the folder \"shots\" does not exist"), std::string::npos)
        << run.Stderr();
    EXPECT_FALSE(std::filesystem::exists(run.Path("shots")));
  }
}

TEST(Display, AWindowWithoutADisplayIsRefused) {
  if (testing_support::kWindows) GTEST_SKIP() << "Windows always has a display";
  HeadlessRun run("no-display");
  EXPECT_EQ(run.RunWindowed({{"DISPLAY", std::nullopt},
                             {"WAYLAND_DISPLAY", std::nullopt},
                             {"SDL_VIDEODRIVER", std::nullopt},
                             {"SDL_AUDIODRIVER", "dummy"}},
                            {"--frames", "2", "--device", "none"}),
            1);
  EXPECT_NE(run.Stderr().find("No display to show the window on"), std::string::npos) << run.Stderr();
  EXPECT_NE(run.Stderr().find("--headless"), std::string::npos) << run.Stderr();
  // A video driver asked for by name is used as asked.
  EXPECT_EQ(run.RunWindowed({{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}},
                            {"--frames", "2", "--device", "none"}),
            0)
      << run.Stderr();
}

// A copy of the real assets folder without what a case takes away (copies, not links: a
// link that leads out of an assets folder is refused).
std::filesystem::path AssetsWithout(const HeadlessRun& run, const std::string& left_out) {
  namespace fs = std::filesystem;
  const fs::path copy = run.Path("assets");
  fs::create_directories(copy);
  for (const auto& entry : fs::directory_iterator(CHOMP_ASSET_DIR)) {
    if (entry.path().filename() == left_out) continue;
    fs::copy(entry.path(), copy / entry.path().filename(), fs::copy_options::recursive);
  }
  return copy;
}

// A copied build runs wherever it is put, also in a folder whose name is not ASCII: the game
// finds its assets beside itself, not where it was built or where it is started from.
TEST(Assets, ACopiedBuildFindsItsAssetsBesideItself) {
  namespace fs = std::filesystem;
  HeadlessRun run("copied");
  const fs::path folder = fs::path(run.Path("x")).parent_path() / fs::path(u8"Zo\u00eb's game");
  fs::create_directories(folder);
  const fs::path exe = CHOMP_GAME_EXE;
  // The game, and on Windows the SDL libraries beside it. Copies, not links: Windows removes
  // no file that a running program (another test's game) was started from.
  for (const auto& e : fs::directory_iterator(exe.parent_path()))
    if (e.path() == exe || e.path().extension() == ".dll") fs::copy_file(e.path(), folder / e.path().filename());
  fs::rename(AssetsWithout(run, ""), folder / "assets");
  const testing_support::ScopedEnv copied({{"CHOMP_GAME_EXE", engine::PathText(folder / exe.filename())}});
  ASSERT_EQ(run.Run({"--frames", "2", "--device", "none"}), 0) << run.Stderr();
  EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error")[0];
  EXPECT_FALSE(fs::exists(run.Path("assets"))) << "started from a folder without assets";

  // Without its fonts the copy is refused, naming its own folder (not the source tree's).
  fs::remove_all(folder / "assets" / "fonts");
  EXPECT_EQ(run.Run({"--frames", "2", "--device", "none"}), 1);
  const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
  EXPECT_NE(run.Stderr().find("no fonts folder: searched \""), std::string::npos) << run.Stderr();
  EXPECT_NE(run.Stderr().find("Zo\xc3\xab's game" + sep + "assets" + sep + "fonts\""), std::string::npos) << run.Stderr();
}

TEST(Assets, MissingFontsAndFilesNameTheFolderSearched) {
  {
    HeadlessRun run("no-fonts");
    const auto assets = AssetsWithout(run, "fonts");
    EXPECT_EQ(run.Run({"--frames", "2", "--device", "none", "--assets", assets.string()}), 1);
    EXPECT_NE(run.Stderr().find("no fonts folder: searched \"" + (assets / "fonts").string() + "\""), std::string::npos)
        << run.Stderr();
  }
  {
    HeadlessRun run("empty-fonts");
    const auto assets = AssetsWithout(run, "fonts");
    std::filesystem::create_directories(assets / "fonts");
    EXPECT_EQ(run.Run({"--frames", "2", "--device", "none", "--assets", assets.string()}), 0);
    const auto errors = run.OfType("error");
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0]["message"].get<std::string>().find("Cannot load font: fonts/DejaVuSans.ttf (not found in " +
                                                            (assets / "fonts").string() + ")"),
              std::string::npos)
        << errors[0];
  }
  {
    HeadlessRun run("no-scene");
    EXPECT_EQ(run.Run({"--frames", "2", "--device", "none", "--scene", "scenes/nope.json"}), 1);
    // The default assets folder is the one beside the executable.
    const std::string folder =
        (std::filesystem::path(CHOMP_GAME_EXE).parent_path() / "assets" / "scenes").lexically_normal().string();
    EXPECT_NE(run.Stderr().find("scenes/nope.json: cannot open file (not found in " + folder + ")"), std::string::npos)
        << run.Stderr();
  }
}

TEST(Device, NoneSaysNoDeviceWasChosen) {
  HeadlessRun run("device-none");
  ASSERT_EQ(run.Run({"--frames", "2", "--device", "none"}), 0) << run.Stderr();
  bool named = false;
  for (const auto& r : run.OfType("log")) {
    const std::string line = r["line"];
    EXPECT_EQ(line.find("switched off"), std::string::npos) << line;
    named = named || line == "Device back end: none: No device chosen (--device none)";
  }
  EXPECT_TRUE(named);
}

}  // namespace
