// The shipped world in whole runs: one seed gives one picture, the scenery drifts
// during play and stands still after game over.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "support/headless_run.h"

namespace {

using testing_support::HeadlessRun;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The screenshot's pixels in the rows above the ground and right of the player: sky,
// clouds, hills and trees, without the swaying decorations or the player's idle bob.
std::string Scenery(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return "";
  SDL_Surface* img = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  std::string out;
  for (int y = 120; y < 470; ++y)
    out.append(static_cast<const char*>(img->pixels) + y * img->pitch + 300 * 4, static_cast<std::size_t>(img->w - 300) * 4);
  SDL_FreeSurface(img);
  return out;
}

TEST(WorldScenario, OneSeedOnePictureAndTheSceneryStopsAtGameOver) {
  const std::string script = R"({"steps": [
    {"frame": 60, "screenshot": "a.png"}, {"frame": 120, "screenshot": "b.png"},
    {"frame": 130, "call": "GameState/GameState.GameOver"},
    {"frame": 200, "screenshot": "c.png"}, {"frame": 260, "screenshot": "d.png"}]})";
  HeadlessRun first("world-1"), second("world-2");
  for (HeadlessRun* run : {&first, &second}) {
    run->Script(script);
    ASSERT_EQ(run->Run({"--frames", "270", "--seed", "4242", "--device", "none"}), 0) << run->Stderr();
    EXPECT_TRUE(run->OfType("error").empty()) << run->OfType("error").front().dump();
  }
  for (const char* shot : {"a.png", "b.png", "c.png", "d.png"}) {
    const std::string one = FileBytes(first.Path(shot)), two = FileBytes(second.Path(shot));
    ASSERT_FALSE(one.empty()) << shot;
    EXPECT_TRUE(one == two) << shot << " differs between two runs with one seed";
  }
  const std::string a = Scenery(first.Path("a.png")), b = Scenery(first.Path("b.png"));
  const std::string c = Scenery(first.Path("c.png")), d = Scenery(first.Path("d.png"));
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b) << "the scenery drifts during play";
  EXPECT_EQ(c, d) << "and stands still after game over";
}

}  // namespace
