#include "engine/engine.h"

#include <algorithm>

#include "engine/analytics/analytics_service.h"
#include "engine/audio/audio_source.h"
#include "engine/core/task_scheduler.h"
#include "engine/physics/contacts.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/ui_system.h"

namespace engine {

Engine::Engine(EngineConfig config, std::unique_ptr<Platform> platform, std::shared_ptr<Registry> registry)
    : config_(std::move(config)),
      platform_(std::move(platform)),
      registry_(registry ? std::move(registry) : std::make_shared<Registry>()),
      assets_(*this, config_.assetRoot),
      scene_(std::make_unique<Scene>(*this)),
      tasks_(std::make_unique<TaskScheduler>(
          time_, inFrame_,
          [this](Component& c, const char* phase, const std::string& message) { ReportError(c, phase, message); })),
      ui_(std::make_unique<UiSystem>(*this)) {}

Engine::~Engine() {
  if (!quitted_) Teardown();
  tasks_->Clear();
  scene_.reset();
}

SettingsStore& Engine::settingsStore() {
  if (!store_) {
    // No file and no per-user folder (tests): the values live in memory only.
    std::string path = config_.settingsPath;
    if (path.empty() && !platform_->UserDataFolder().empty()) path = platform_->UserDataFolder() + "settings.json";
    store_ = std::make_unique<SettingsStore>(path);
    store_->writeListener = [this](const std::string& key, bool isFloat, double value) {
      if (isFloat)
        Trace("setting", {{"key", key}, {"value", value}});
      else
        Trace("setting", {{"key", key}, {"value", static_cast<long long>(value)}});
    };
  }
  return *store_;
}

void Engine::LoadScene(const std::string& path) { LoadNow(path); }

void Engine::RequestSceneReload() { pendingLoad_ = scene_->path(); }
void Engine::RequestSceneLoad(const std::string& path) { pendingLoad_ = path; }

void Engine::LoadNow(const std::string& path) {
  // Read before clearing: a file that cannot be used leaves the running scene as it is.
  auto doc = SceneLoader::Read(assets_, path);
  scene_->Clear(true);
  SceneLoader::Build(*scene_, *doc, path, overrides);
}

void Engine::LoadPending() {
  const std::string path = std::move(pendingLoad_);
  pendingLoad_.clear();
  // A reload builds from what was parsed at the first load, so what can still fail here
  // is a scene asked for the first time. The game goes on either way: a file that cannot
  // be read leaves the running scene as it is; one that reads but cannot be built is
  // taken out again and the running scene starts over from its own file's data.
  std::shared_ptr<const SceneDocument> doc;
  try {
    doc = SceneLoader::Read(assets_, path);
  } catch (const std::exception& e) {
    SceneLoadFailed(e.what(), "; the current scene goes on");
    return;
  }
  const std::string previous = scene_->path();
  scene_->Clear(true);
  try {
    SceneLoader::Build(*scene_, *doc, path, overrides);
    return;
  } catch (const std::exception& e) {
    if (previous.empty() || previous == path) {
      SceneLoadFailed(e.what(), "");
      return;
    }
    SceneLoadFailed(e.what(), "; the current scene starts over");
  }
  try {
    SceneLoader::Build(*scene_, *SceneLoader::Read(assets_, previous), previous, overrides);
  } catch (const std::exception& e) {
    SceneLoadFailed(e.what(), "");
  }
}

void Engine::SceneLoadFailed(const std::string& what, const char* outcome) {
  ++errorCount_;
  const std::string message = "Cannot load the scene: " + what + outcome;
  Log(message);
  Trace("error", {{"message", message}, {"phase", "SceneLoad"}});
}

void Engine::SetTimeScale(float scale) {
  if (scale == time_.timeScale) return;
  time_.timeScale = scale;
  Trace("timeScale", {{"value", scale}});
}

void Engine::ReportError(Component& c, const char* phase, const std::string& message) {
  ++errorCount_;
  Log(message);
  const std::string type = registry_->NameOf(c);
  Trace("error", {{"message", message}, {"component", type}, {"phase", phase}});
}

void Engine::Sleep(double seconds) {
  if (seconds <= 0) return;
  Trace("sleep", {{"seconds", seconds}});
  platform_->Sleep(seconds);
  slept_.Invoke(seconds);
}

namespace {
// Calls `step` on each live, enabled, started component of shown objects, in scene
// order. Objects and components added during the pass wait for the next frame.
template <typename F>
void ForEachRunning(Scene& scene, F&& step) {
  auto& objects = scene.objects();
  const std::size_t n = objects.size();
  for (std::size_t i = 0; i < n && i < objects.size(); ++i) {
    GameObject& o = *objects[i];
    if (o.IsDestroyed() || !o.ActiveInHierarchy()) continue;
    auto& comps = o.components();
    const std::size_t m = comps.size();
    for (std::size_t k = 0; k < m && k < comps.size(); ++k) {
      Component& c = *comps[k];
      if (c.IsDestroyed() || !c.enabled || !c.Started()) continue;
      step(c);
    }
  }
}
// The same for the components of a kept list, in its (scene) order.
template <typename F>
void ForEachRunningIn(const std::vector<Component*>& list, F&& step) {
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n && i < list.size(); ++i) {
    Component& c = *list[i];
    if (c.IsDestroyed() || !c.enabled || !c.Started()) continue;
    const GameObject& o = c.gameObject();
    if (o.IsDestroyed() || !o.ActiveInHierarchy()) continue;
    step(c);
  }
}
}  // namespace

void Engine::StartPending() {
  // The components not started yet, in scene order; one that a Start adds to the newest
  // object is started in the same pass, as a walk of the whole scene would.
  auto& unstarted = scene_->kept_.unstarted;
  if (unstarted.empty()) return;
  for (std::size_t i = 0; i < unstarted.size(); ++i) {
    Component& c = *unstarted[i];
    if (c.IsDestroyed() || !c.enabled || c.started_ || !c.woken_) continue;
    const GameObject& o = c.gameObject();
    if (o.IsDestroyed() || !o.ActiveInHierarchy()) continue;
    {
      c.started_ = true;
      // A component whose start fails (a missing partner, bad settings) takes no further
      // steps: running it half set up would fail every frame or crash.
      if (!Guard(c, "Start", [&] { c.Start(); })) {
        c.startFailed_ = true;
        c.StopAllTasks();
      }
    }
  }
  std::erase_if(unstarted, [](const Component* c) { return c->started_; });
}

bool Engine::Frame(double realFrameLength) {
  if (quitted_) return false;
  double length = config_.fixedFrameLength > 0 ? config_.fixedFrameLength : realFrameLength;
  length = std::clamp(length, 0.0, static_cast<double>(time_.maxFrameLength));
  time_.unscaledDeltaTime = static_cast<float>(length);
  time_.deltaTime = time_.unscaledDeltaTime * time_.timeScale;
  time_.realTime += length;
  time_.scaledTime += time_.deltaTime;

  inFrame_ = true;
  PlatformEvents events;
  platform_->PollEvents(input_, events);
  if (events.background >= 0) SetApplicationPaused(events.background == 1);
  if (events.quit) Quit();
  if (beforeUpdateHook) beforeUpdateHook(time_.frameCount);

  if (!pendingLoad_.empty()) LoadPending();
  // Time scale may have changed while loading (wake sets it): this frame uses it.
  time_.deltaTime = time_.unscaledDeltaTime * time_.timeScale;

  StartPending();
  ForEachRunningIn(scene_->kept().earlyUpdaters, [&](Component& c) { Guard(c, "EarlyUpdate", [&] { c.EarlyUpdate(); }); });
  // The interface takes its keys and presses before any component reads input.
  ui_->Step();
  ForEachRunning(*scene_, [&](Component& c) { Guard(c, "Update", [&] { c.Update(); }); });
  StepContacts(*scene_);
  tasks_->Step(time_.realTime);
  ForEachRunning(*scene_, [&](Component& c) { Guard(c, "AfterUpdate", [&] { c.AfterUpdate(); }); });
  SyncSceneAudio(*scene_);
  const bool keep = drawRequested_ || (quitRequested_ && drawFinalFrame);
  drawRequested_ = false;
  if (drawEveryFrame || keep) platform_->Render(*scene_, keep);
  if (afterRenderHook) afterRenderHook(time_.frameCount);
  scene_->Sweep();
  // What the frame sent is written before the frame counts as done, so a killed process
  // loses at most the frame it was in.
  if (AnalyticsService* analytics = GetService<AnalyticsService>()) analytics->FrameEnded();
  input_.EndFrame();
  ++time_.frameCount;
  inFrame_ = false;

  if (quitRequested_) {
    ForEachRunning(*scene_, [&](Component& c) { Guard(c, "ApplicationQuit", [&] { c.ApplicationQuit(); }); });
    Teardown();
    quitted_ = true;
    return false;
  }
  return true;
}

void Engine::SetApplicationPaused(bool paused) {
  if (paused == appPaused_) return;
  appPaused_ = paused;
  Trace("background", {{"value", paused}});
  ForEachRunning(*scene_, [&](Component& c) { Guard(c, "ApplicationPaused", [&] { c.ApplicationPaused(paused); }); });
}

void Engine::Quit() { quitRequested_ = true; }

void Engine::Teardown() {
  scene_->Clear(false);
  tasks_->Clear();
}

}  // namespace engine
