#pragma once
// The shipped scene, in process on the null platform: the menu with its three pages, the
// game behind it, and the device back end a test asks for. Keeps its settings store in a
// file of its own, so a second fixture on the same file is the next launch.
//
// The squeeze detector is one per program: keep one fixture alive at a time.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/device_choice.h"
#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/device/link/ble_backends.h"
#include "game/flow/game_state.h"
#include "game/register_components.h"
#include "game/ui/main_menu.h"
#include "game/ui/menu.h"
#include "game/ui/quorvel_menu.h"
#include "support/portable.h"
#include "support/trace_records.h"

namespace ui_testing {

inline std::string FreshSettingsPath() { return testing_support::FreshSettingsPath("chomp-ui-test"); }

using Record = testing_support::Record;

class MenuFixture {
 public:
  // `device`: a --device value ("none", "sim:noise=off").
  explicit MenuFixture(std::string settings = FreshSettingsPath(), const std::string& device = "none",
                       std::vector<std::string> sets = {})
      : settingsPath(std::move(settings)) {
    engine::EngineConfig config;
    config.assetRoot = CHOMP_ASSET_DIR;
    config.fixedFrameLength = 1.0 / 60;
    config.settingsPath = settingsPath;
    auto registry = std::make_shared<engine::Registry>();
    game::RegisterComponents(*registry);
    eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
    engine::SetLogToStderr(false);
    testing_support::RecordTrace(*eng, records);
    for (const std::string& s : sets) eng->overrides.push_back(engine::SettingOverride::Parse(s));
    app::InstallDeviceBackend(*eng, device);
    eng->LoadScene("scenes/game.json");
  }
  ~MenuFixture() {
    eng.reset();
    engine::SetLogToStderr(true);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) eng->Frame(0);
  }
  engine::GameObject& Object(const std::string& path) const {
    engine::GameObject* o = eng->scene().Find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  template <typename T>
  T& Get(const std::string& path) const {
    T* c = Object(path).GetComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
  game::Menu& menu() const { return Get<game::Menu>("Menu"); }
  game::MainMenu& mainMenu() const { return Get<game::MainMenu>("Menu"); }
  game::QuorvelMenu& quorvelMenu() const { return Get<game::QuorvelMenu>("Menu"); }
  game::GameState& state() const { return Get<game::GameState>("GameState"); }
  engine::SettingsStore& store() const { return eng->settingsStore(); }
  bool Shown(const std::string& path) const { return Object(path).ActiveInHierarchy(); }

  // A press and release of the mouse at a control's centre, taken in the next frame.
  void Click(const std::string& path) {
    const engine::Vec2 c = Get<engine::Selectable>(path).Rect().Center();
    PointerAt(c, true);
    PointerAt(c, false);
    Step();
  }
  // The mouse at a point of the canvas (canvas units equal frame pixels at 1280×720).
  void PointerAt(engine::Vec2 canvas, bool down) { eng->input().MouseButton(down, canvas.x / 1280, canvas.y / 720); }
  void Finger(int id, engine::Vec2 canvas, bool down) {
    if (down)
      eng->input().TouchDown(id, canvas.x / 1280, canvas.y / 720);
    else
      eng->input().TouchUp(id);
  }
  void Press(engine::Key k) {
    eng->input().PressKey(k);
    Step();
    eng->input().ReleaseKey(k);
  }
  int Count(const std::string& type, const std::string& field = "", const std::string& value = "") const {
    int n = 0;
    for (const Record& r : records)
      if (r.type == type && (field.empty() || (r.fields.count(field) && r.fields.at(field) == value))) ++n;
    return n;
  }

  std::string settingsPath;
  std::unique_ptr<engine::Engine> eng;
  std::vector<Record> records;
};

}  // namespace ui_testing
