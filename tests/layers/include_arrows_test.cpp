// The source tree's includes point one way: app → game → engine → SDL, the game never sees
// an SDL header (not even through an engine header), and each subsystem folder of the game
// includes only the folders it builds on, never one that includes it back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Which subsystem folders each one may include. The game state is the hub that every
// part reads, and the random and math tools are below it: flow builds on world only.
// Where a lower folder must reach a higher one, it declares a small interface that the
// higher one implements: the analytics reporter and the creature spawner for flow, the
// play state (paused, over) for world, the player's look for creatures, the squeeze input
// for player. The device folder is the transport and reaches nothing else of the game; the
// squeeze detector sits on it and hears the player's jumps for the vibration. Analytics and
// the interface sit on top and only observe; the interface shows the history that
// analytics keeps.
using Arrows = std::map<std::string, std::set<std::string>>;
const Arrows kGameArrows = {
    {"world", {}},
    {"flow", {"world"}},
    {"analytics", {"flow", "device", "squeeze"}},
    {"creatures", {"flow", "world"}},
    {"player", {"flow", "creatures"}},
    {"device", {}},
    {"squeeze", {"device", "player", "world"}},
    {"ui", {"flow", "creatures", "device", "squeeze", "analytics"}},
};

// The engine's folders and what each may include, lowest first. The component kinds
// (physics, audio, render, animation, ui) build on the scene; the platform binding draws and
// plays through render and audio. Where a lower folder must keep a higher kind, it names a
// small interface the kind fills in: the scene's kept lists for drawables, cameras, trigger
// areas and sounds, the screen box that places a text. The component kinds reach the engine's
// services through its front door, engine.h; the other files at the top of engine/ (the frame,
// the registry of the engine's components) sit above every folder.
const Arrows kEngineArrows = {
    {"core", {}},
    {"input", {"core"}},
    {"analytics", {"core", "front"}},
    {"settings", {"core", "platform", "scene"}},
    {"scene", {"core", "settings", "front"}},
    {"physics", {"core", "scene", "settings", "front"}},
    {"audio", {"core", "scene", "settings", "front"}},
    {"render", {"core", "scene", "settings", "front"}},
    {"animation", {"core", "scene", "settings", "render", "front"}},
    {"ui", {"core", "scene", "settings", "render", "front"}},
    {"platform", {"core", "input", "audio", "render"}},
    {"front", {"core", "input", "platform", "scene"}},
};
// Pairs of engine folders that still include each other; no pair may join them.
const std::set<std::pair<std::string, std::string>> kEngineKnownPairs = {
    {"scene", "settings"},  // components declare their settings; the settings reader fills components
    {"front", "scene"},     // the scene reports errors and traces through the engine
};

struct Include {
  std::string file;  // relative to src/, e.g. "game/player/player.cpp"
  int line = 0;
  std::string target;  // as written
  bool angled = false;
};

std::string Where(const Include& i) { return "src/" + i.file + ":" + std::to_string(i.line); }

// "engine", "game", "app": the first folder of a path under src/.
std::string Layer(const std::string& path) { return path.substr(0, path.find('/')); }

// The subsystem of a game path: its first folder under game/ (device/link/x.h is device);
// empty for the files at the top of game/, which register every subsystem.
std::string Subsystem(const std::string& path) {
  const std::string rest = path.substr(path.find('/') + 1);
  const auto slash = rest.find('/');
  return slash == std::string::npos ? "" : rest.substr(0, slash);
}

// The engine folder of an engine path (engine/render/sprite.h is render); of the files at
// the top of engine/, "front" for the front door engine.h and "top" for the rest.
std::string EngineFolder(const std::string& path) {
  const std::string rest = path.substr(path.find('/') + 1);
  const auto slash = rest.find('/');
  if (slash != std::string::npos) return rest.substr(0, slash);
  return rest == "engine.h" ? "front" : "top";
}

bool IsSdl(const Include& i) { return i.target.rfind("SDL", 0) == 0; }

class SourceTree {
 public:
  explicit SourceTree(const fs::path& src) : src_(src) {
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".c")) continue;
      const std::string file = fs::relative(entry.path(), src).generic_string();
      std::ifstream in(entry.path());
      std::string text;
      for (int n = 1; std::getline(in, text); ++n) {
        std::smatch m;
        if (std::regex_search(text, m, include)) includes_[file].push_back({file, n, m[2].str(), m[1].str() == "<"});
      }
      includes_.try_emplace(file);
    }
  }

  // Everything the arrows forbid, one line each.
  std::vector<std::string> Violations(const Arrows& arrows) const {
    std::vector<std::string> out;
    std::map<std::pair<std::string, std::string>, Include> edges;
    for (const auto& [file, includes] : includes_) {
      const std::string layer = Layer(file);
      if (layer == "game") {
        if (const Include* sdl = FindSdl(file)) out.push_back(Where(*sdl) + ": the game reaches SDL through " + sdl->target);
        const std::string sub = Subsystem(file);
        if (!sub.empty() && !arrows.count(sub))
          out.push_back("src/" + file + ": game/" + sub + " is not a known subsystem; give it its arrows");
      }
      for (const Include& i : includes) {
        if (i.angled) continue;
        const std::string to = Layer(i.target);
        if ((layer == "engine" && (to == "game" || to == "app")) || (layer == "game" && to == "app")) {
          out.push_back(Where(i) + ": " + layer + " includes " + to + " (" + i.target + ")");
          continue;
        }
        if (layer != "game" || to != "game") continue;
        const std::string from = Subsystem(file), into = Subsystem(i.target);
        if (from.empty() || into.empty() || from == into) continue;
        edges.try_emplace({from, into}, i);
        auto allowed = arrows.find(from);
        if (allowed != arrows.end() && arrows.count(into) && !allowed->second.count(into))
          out.push_back(Where(i) + ": " + from + " may not include " + into + " (" + i.target + ")");
      }
    }
    for (const auto& [edge, include] : edges) {
      if (edge.first > edge.second) continue;
      auto back = edges.find({edge.second, edge.first});
      if (back != edges.end())
        out.push_back(edge.first + " and " + edge.second + " include each other: " + Where(include) + " and " +
                      Where(back->second));
    }
    return out;
  }

  // What the engine's folder table forbids, and engine folders that include each other.
  std::vector<std::string> EngineViolations(const Arrows& arrows,
                                            const std::set<std::pair<std::string, std::string>>& known = {}) const {
    std::vector<std::string> out;
    std::map<std::pair<std::string, std::string>, Include> edges;
    for (const auto& [file, includes] : includes_) {
      if (Layer(file) != "engine") continue;
      const std::string from = EngineFolder(file);
      if (from != "top" && !arrows.count(from))
        out.push_back("src/" + file + ": engine/" + from + " is not a known engine folder; give it its arrows");
      for (const Include& i : includes) {
        if (i.angled || Layer(i.target) != "engine") continue;
        const std::string into = EngineFolder(i.target);
        if (from == into) continue;
        edges.try_emplace({from, into}, i);
        auto allowed = arrows.find(from);
        if (allowed != arrows.end() && !allowed->second.count(into))
          out.push_back(Where(i) + ": engine/" + from + " may not include " + into + " (" + i.target + ")");
      }
    }
    for (const auto& [edge, include] : edges) {
      if (edge.first > edge.second || known.count(edge)) continue;
      auto back = edges.find({edge.second, edge.first});
      if (back != edges.end())
        out.push_back("engine/" + edge.first + " and engine/" + edge.second + " include each other: " +
                      Where(include) + " and " + Where(back->second));
    }
    return out;
  }

 private:
  // The first include of `file`, or of a header of ours it includes, that is an SDL header.
  const Include* FindSdl(const std::string& file) const {
    std::set<std::string> seen;
    std::vector<std::pair<std::string, const Include*>> todo{{file, nullptr}};
    while (!todo.empty()) {
      auto [at, via] = todo.back();
      todo.pop_back();
      if (!seen.insert(at).second) continue;
      auto it = includes_.find(at);
      if (it == includes_.end()) continue;
      for (const Include& i : it->second) {
        const Include* first = via ? via : &i;
        if (IsSdl(i)) return first;
        if (!i.angled) todo.emplace_back(i.target, first);
      }
    }
    return nullptr;
  }

  fs::path src_;
  std::map<std::string, std::vector<Include>> includes_;
};

TEST(IncludeArrows, TheSourceTreeKeepsItsArrows) {
  const SourceTree tree(fs::path(CHOMP_SOURCE_DIR) / "src");
  EXPECT_THAT(tree.Violations(kGameArrows), ::testing::IsEmpty());
}

TEST(IncludeArrows, TheArrowsThemselvesHaveNoCycle) {
  // Depth-first over the table: a folder met again on the current path closes a cycle.
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::function<bool(const std::string&)> cyclic = [&](const std::string& s) {
    if (state[s] == 1) return true;
    if (state[s] == 2) return false;
    state[s] = 1;
    for (const auto& t : kGameArrows.at(s))
      if (cyclic(t)) return true;
    state[s] = 2;
    return false;
  };
  for (const auto& [sub, _] : kGameArrows) EXPECT_FALSE(cyclic(sub)) << sub;
}

// A small tree written to a temporary folder, one case each.
class FakeTree {
 public:
  FakeTree() : root_(fs::temp_directory_path() / ("chomp-arrows-" + std::to_string(::getpid()) + "-" + std::to_string(n_++))) {
    fs::remove_all(root_);
  }
  ~FakeTree() { fs::remove_all(root_); }
  FakeTree& File(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
    return *this;
  }
  std::vector<std::string> Violations(const Arrows& arrows = kGameArrows) const {
    return SourceTree(root_).Violations(arrows);
  }
  std::vector<std::string> EngineViolations() const { return SourceTree(root_).EngineViolations(kEngineArrows); }
  const fs::path& root() const { return root_; }

 private:
  static inline int n_ = 0;
  fs::path root_;
};

TEST(IncludeArrows, EachForbiddenIncludeIsReported) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* expected;  // part of the one violation; null: none
  };
  const std::vector<Case> cases = {
      {"a clean tree",
       {{"app/main.cpp", "#include \"game/player/player.h\"\n#include <SDL.h>\n"},
        {"game/player/player.h", "#include \"game/flow/game_state.h\"\n#include \"engine/engine.h\"\n"},
        {"game/flow/game_state.h", "#include <string>\n"},
        {"engine/engine.h", "#include <vector>\n"},
        {"engine/platform/sdl_platform.cpp", "#include <SDL.h>\n"}},
       nullptr},
      {"the engine including the game",
       {{"engine/scene/scene.cpp", "#include \"game/flow/game_state.h\"\n"}, {"game/flow/game_state.h", ""}},
       "src/engine/scene/scene.cpp:1: engine includes game"},
      {"the game including the executable",
       {{"game/flow/game_state.cpp", "\n#include \"app/game_app.h\"\n"}, {"app/game_app.h", ""}},
       "src/game/flow/game_state.cpp:2: game includes app"},
      {"the game including SDL",
       {{"game/ui/menu.cpp", "#include <SDL2/SDL.h>\n"}},
       "src/game/ui/menu.cpp:1: the game reaches SDL through SDL2/SDL.h"},
      {"the game reaching SDL through an engine header",
       {{"game/world/level.cpp", "#include \"engine/render/sdl_draw.h\"\n"},
        {"engine/render/sdl_draw.h", "#include \"engine/render/sdl_assets.h\"\n"},
        {"engine/render/sdl_assets.h", "#include <SDL_image.h>\n"}},
       "src/game/world/level.cpp:1: the game reaches SDL through engine/render/sdl_draw.h"},
      {"the player including the squeeze detector",
       {{"game/player/jump_controller.cpp", "#include \"game/squeeze/quorvel_controller.h\"\n"},
        {"game/squeeze/quorvel_controller.h", ""}},
       "src/game/player/jump_controller.cpp:1: player may not include squeeze"},
      {"the transport calling the player",
       {{"game/device/link/detector.cpp", "#include \"game/player/jump_controller.h\"\n"},
        {"game/player/jump_controller.h", ""}},
       "src/game/device/link/detector.cpp:1: device may not include player"},
      {"the transport calling the squeeze detector",
       {{"game/device/quorvel/quorvel_adapter.cpp", "#include \"game/squeeze/quorvel_controller.h\"\n"},
        {"game/squeeze/quorvel_controller.h", ""}},
       "src/game/device/quorvel/quorvel_adapter.cpp:1: device may not include squeeze"},
      {"the squeeze detector hearing the player, which is allowed",
       {{"game/squeeze/quorvel_controller.cpp", "#include \"game/player/jump_controller.h\"\n"},
        {"game/player/jump_controller.h", ""}},
       nullptr},
      {"a folder of its own, not yet given its arrows",
       {{"game/shop/shop.cpp", "#include \"game/flow/game_state.h\"\n"}, {"game/flow/game_state.h", ""}},
       "game/shop is not a known subsystem"},
  };
  for (const Case& c : cases) {
    FakeTree tree;
    for (const auto& [path, text] : c.files) tree.File(path, text);
    const auto found = tree.Violations();
    if (!c.expected) {
      EXPECT_THAT(found, ::testing::IsEmpty()) << c.what;
    } else {
      EXPECT_THAT(found, ::testing::ElementsAre(::testing::HasSubstr(c.expected))) << c.what;
    }
  }
}

TEST(IncludeArrows, TwoFoldersThatIncludeEachOtherAreReportedWhateverTheTableSays) {
  FakeTree tree;
  tree.File("game/flow/game_state.cpp", "#include \"game/creatures/npc_spawner.h\"\n")
      .File("game/creatures/npc_spawner.h", "#include \"game/flow/game_state.h\"\n")
      .File("game/flow/game_state.h", "");
  const Arrows both = {{"flow", {"creatures"}}, {"creatures", {"flow"}}};
  EXPECT_THAT(tree.Violations(both),
              ::testing::ElementsAre(::testing::HasSubstr(
                  "creatures and flow include each other: src/game/creatures/npc_spawner.h:1 and "
                  "src/game/flow/game_state.cpp:1")));
  // With the game's own table the arrow back into creatures is the one to go, and it is named.
  EXPECT_THAT(tree.Violations(), ::testing::Contains(::testing::HasSubstr("flow may not include creatures")));
}

TEST(IncludeArrows, TheEngineFoldersPointOneWay) {
  const SourceTree tree(fs::path(CHOMP_SOURCE_DIR) / "src");
  EXPECT_THAT(tree.EngineViolations(kEngineArrows, kEngineKnownPairs), ::testing::IsEmpty());
}

TEST(IncludeArrows, EachBackArrowOfTheEngineIsReported) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* expected;  // part of the first violation; null: none
  };
  const std::vector<Case> cases = {
      {"a clean engine",
       {{"engine/render/sprite.cpp", "#include \"engine/scene/scene.h\"\n#include \"engine/engine.h\"\n"},
        {"engine/engine.cpp", "#include \"engine/render/sprite.h\"\n"}},
       nullptr},
      {"the scene keeping a kind from above it",
       {{"engine/scene/scene.cpp", "#include \"engine/render/drawable.h\"\n"}},
       "src/engine/scene/scene.cpp:1: engine/scene may not include render"},
      {"the core reaching the front door",
       {{"engine/core/task_scheduler.cpp", "#include \"engine/engine.h\"\n"}},
       "src/engine/core/task_scheduler.cpp:1: engine/core may not include front"},
      {"the renderer registering interface controls",
       {{"engine/render/register.cpp", "#include \"engine/ui/image.h\"\n"}},
       "engine/render may not include ui"},
      {"a folder without arrows",
       {{"engine/net/socket.cpp", "#include \"engine/core/log.h\"\n"}},
       "engine/net is not a known engine folder"},
  };
  for (const Case& c : cases) {
    FakeTree tree;
    for (const auto& [path, text] : c.files) tree.File(path, text);
    const auto found = tree.EngineViolations();
    if (!c.expected) {
      EXPECT_THAT(found, ::testing::IsEmpty()) << c.what;
    } else {
      EXPECT_THAT(found, ::testing::Contains(::testing::HasSubstr(c.expected))) << c.what;
    }
  }
  // Two folders that include each other, whatever the table allows.
  FakeTree tree;
  tree.File("engine/render/text.cpp", "#include \"engine/ui/rect_transform.h\"\n")
      .File("engine/ui/image.h", "#include \"engine/render/sprite.h\"\n");
  const Arrows both = {{"render", {"ui"}}, {"ui", {"render"}}};
  EXPECT_THAT(SourceTree(tree.root()).EngineViolations(both),
              ::testing::ElementsAre(::testing::HasSubstr("engine/render and engine/ui include each other")));
}

}  // namespace
