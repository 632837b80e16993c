#pragma once
// The engine's front door: one include for components.
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/callback_list.h"
#include "engine/core/guarded_call.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/task.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/scene/asset_cache.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"

namespace engine {

class SettingsStore;
class TaskScheduler;
class UiSystem;

struct EngineConfig {
  std::string assetRoot;      // folder that asset paths are relative to
  double fixedFrameLength = 0;  // > 0: every frame is this long (headless runs, tests)
  std::string settingsPath;   // the settings store's file; empty: the per-user folder's
};

// Trace of what happened, for the headless runner and tests: one record per event,
// with a type and a few named values. Set Engine::traceSink to receive them.
// Building a record allocates nothing (string values are views, valid during the call),
// so per-frame code may trace freely.
struct TraceField {
  const char* name;
  enum class Kind { Int, Float, Bool, String } kind;
  long long i = 0;
  double f = 0;
  std::string_view s;
  TraceField(const char* n, int v) : name(n), kind(Kind::Int), i(v) {}
  TraceField(const char* n, long v) : name(n), kind(Kind::Int), i(v) {}
  TraceField(const char* n, long long v) : name(n), kind(Kind::Int), i(v) {}
  TraceField(const char* n, unsigned v) : name(n), kind(Kind::Int), i(v) {}
  TraceField(const char* n, double v) : name(n), kind(Kind::Float), f(v) {}
  TraceField(const char* n, float v) : name(n), kind(Kind::Float), f(v) {}
  TraceField(const char* n, bool v) : name(n), kind(Kind::Bool), i(v) {}
  TraceField(const char* n, const std::string& v) : name(n), kind(Kind::String), s(v) {}
  TraceField(const char* n, std::string_view v) : name(n), kind(Kind::String), s(v) {}
  TraceField(const char* n, const char* v) : name(n), kind(Kind::String), s(v) {}
};
using TraceSink = std::function<void(const char* type, std::span<const TraceField> fields)>;

// The engine: scene, clocks, input, tasks, assets, settings store and the frame.
class Engine {
 public:
  Engine(EngineConfig config, std::unique_ptr<Platform> platform, std::shared_ptr<Registry> registry);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Scene& scene() { return *scene_; }
  Time& time() { return time_; }
  Input& input() { return input_; }
  AssetCache& assets() { return assets_; }
  Registry& registry() { return *registry_; }
  Platform& platform() { return *platform_; }
  SettingsStore& settingsStore();
  // The user interface's input, selection and control looks.
  UiSystem& ui() { return *ui_; }
  const EngineConfig& config() const { return config_; }

  // Command-line changes of settings, applied to every scene load before Wake.
  std::vector<SettingOverride> overrides;

  // Loads a scene file now (before the first frame, or from tests).
  void LoadScene(const std::string& path);
  // Reloads the active scene, or loads another, between this frame and the next. A reload
  // builds from the scene file as it was parsed at its first load; a scene that cannot be
  // loaded is logged (and traced as an error) and the game goes on.
  void RequestSceneReload();
  void RequestSceneLoad(const std::string& path);

  // One frame: events, pending scene load, Start, Update, contacts, tasks, AfterUpdate,
  // drawing, sweep. `realFrameLength` is ignored when the config fixes the length.
  // Returns false once the application has quit.
  bool Frame(double realFrameLength);
  // Hooks of the headless runner: after events are polled, and after drawing.
  std::function<void(long frame)> beforeUpdateHook;
  std::function<void(long frame)> afterRenderHook;

  // The global time scale (the game's speed).
  void SetTimeScale(float scale);
  float TimeScale() const { return time_.timeScale; }

  // The application sent to the background (minimised) and back.
  void SetApplicationPaused(bool paused);
  bool ApplicationPaused() const { return appPaused_; }
  // Quits at the end of this frame: ApplicationQuit on every component, then teardown.
  void Quit();
  bool QuitRequested() const { return quitRequested_; }
  bool Quitted() const { return quitted_; }

  // The one blocking call the game may make. Listeners hear how long it slept
  // (models of devices advance their clocks by it).
  void Sleep(double seconds);
  // False where nothing may block (a browser page): a component then waits in a task across
  // frames where it would otherwise call Sleep.
  bool MayBlock() const { return platform_->CanBlock(); }

 private:
  CallbackList<double> slept_;

 public:
  // Subscribe with a component (tied to its life) or without one (device models, tests);
  // only the engine raises it.
  CallbackList<double>::Sink sleptDelegates{slept_};
  // Keep the display awake (the game sets the sleep time-out to never).
  void SetScreenSleepEnabled(bool enabled) { platform_->SetScreenSaverEnabled(enabled); }

  // Runs one step of a component, catching and logging its errors.
  template <typename F>
  bool Guard(Component& c, const char* phase, F&& step) {
    return GuardedCall(step, [&](const char* message) { ReportError(c, phase, message); });
  }
  void ReportError(Component& c, const char* phase, const std::string& message);
  // Count of errors the loop caught so far.
  int ErrorCount() const { return errorCount_; }

  // Trace output; nothing is built when no sink is set.
  TraceSink traceSink;
  bool Tracing() const { return static_cast<bool>(traceSink); }
  void Trace(const char* type, std::initializer_list<TraceField> fields) {
    if (traceSink) traceSink(type, std::span<const TraceField>(fields.begin(), fields.size()));
  }

  TaskScheduler& tasks() { return *tasks_; }
  // True between the start and the end of Frame.
  bool InFrame() const { return inFrame_; }

  // Services that live as long as the engine, by type (the game's device back ends).
  template <typename T>
  void SetService(std::shared_ptr<T> service) { services_[typeid(T).name()] = service; }
  template <typename T>
  T* GetService() const {
    auto it = services_.find(typeid(T).name());
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  void LoadNow(const std::string& path);
  void LoadPending();
  void SceneLoadFailed(const std::string& what, const char* outcome);
  void StartPending();
  void Teardown();

  EngineConfig config_;
  std::unique_ptr<Platform> platform_;
  std::shared_ptr<Registry> registry_;
  Time time_;
  Input input_;
  AssetCache assets_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<TaskScheduler> tasks_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<UiSystem> ui_;
  std::map<std::string, std::shared_ptr<void>> services_;
  std::string pendingLoad_;
  bool appPaused_ = false;
  bool inFrame_ = false;
  bool quitRequested_ = false;
  bool quitted_ = false;
  int errorCount_ = 0;
};

// Lets the frame function of a component reach time and input without an engine pointer.
inline const Time& Component::time() const { return engine().time(); }
inline const Input& Component::input() const { return engine().input(); }

}  // namespace engine
