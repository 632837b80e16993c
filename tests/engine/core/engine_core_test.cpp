// The engine's semantics: lifecycle order, deferred removal, references, tasks,
// callback lists, time, scene reload.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/task_scheduler.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"

namespace {

using engine::Component;
using engine::Engine;
using engine::GameObject;

// Shared by the Recorders of a test, and global, so entries outlive the components that wrote
// them: "a.Destroyed" can still be read after the sweep. The fixture clears it before each test.
std::vector<std::string> g_calls;

// Writes each lifecycle call as "tag.Method" into g_calls, so one ElementsAre checks both which
// calls came and their order across several objects.
class Recorder : public Component {
 public:
  std::string tag;
  explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
  void Wake() override { g_calls.push_back(tag + ".Wake"); }
  void Start() override { g_calls.push_back(tag + ".Start"); }
  void Update() override { g_calls.push_back(tag + ".Update"); }
  void AfterUpdate() override { g_calls.push_back(tag + ".AfterUpdate"); }
  void Destroyed() override { g_calls.push_back(tag + ".Destroyed"); }
  void ApplicationPaused(bool p) override { g_calls.push_back(tag + (p ? ".Paused" : ".Resumed")); }
  void ApplicationQuit() override { g_calls.push_back(tag + ".Quit"); }
};

// Fails in each Update with a fixed text, which a test then looks for in the log.
class Thrower : public Component {
 public:
  void Update() override { throw engine::InvalidOperationError("Bluetooth is not initialized"); }
};

// An engine with no real platform and no registry, which collects its log lines. The Frame(0)
// calls in the tests still advance time, because the config fixes the frame length.
struct EngineTest : ::testing::Test {
  EngineTest() : eng(Config(), std::make_unique<engine::NullPlatform>(), nullptr) {
    g_calls.clear();
    engine::SetLogToStderr(false);
    // The sink captures this and writes into logs, so it is set in the constructor body, once the
    // members exist. The view is copied into a string because its text need not outlast the call.
    engine::SetLogSink([this](std::string_view l) { logs.emplace_back(l); });
  }
  ~EngineTest() override {
    // Detached before the members go. They are destroyed in reverse order, logs before eng, so a
    // line logged while the engine shuts down would otherwise be written into a destroyed vector.
    engine::SetLogSink({});
    engine::SetLogToStderr(true);
  }
  // Static because the constructor calls it in the initializer list, before the members are built.
  static engine::EngineConfig Config() {
    engine::EngineConfig c;
    // Each frame counts as 0.02 s whatever is passed to Frame, which lets the task tests work out
    // to the frame when a wait ends.
    c.fixedFrameLength = 0.02;
    return c;
  }
  Engine eng;
  std::vector<std::string> logs;
};

// Two frames tell one-time calls from repeated ones: the first gives Wake, Start, Update and
// AfterUpdate for both objects, the second only Update and AfterUpdate. Each phase finishes for a
// and b before the next begins.
TEST_F(EngineTest, LifecycleRunsInSceneOrderFrameByFrame) {
  auto& a = eng.scene().CreateObject("a");
  a.AddComponent<Recorder>("a");
  auto& b = eng.scene().CreateObject("b");
  b.AddComponent<Recorder>("b");
  eng.Frame(0);
  eng.Frame(0);
  EXPECT_THAT(g_calls, ::testing::ElementsAre("a.Wake", "b.Wake", "a.Start", "b.Start", "a.Update", "b.Update",
                                              "a.AfterUpdate", "b.AfterUpdate", "a.Update", "b.Update",
                                              "a.AfterUpdate", "b.AfterUpdate"));
}

// Not a Component itself, so Require has to find it through what else a component on the object
// derives from.
class IPartnerShape {
 public:
  virtual ~IPartnerShape() = default;
};
class Partner : public Component, public IPartnerShape {};

// Holds one required partner on its object and one optional partner in the scene.
class NeedsPartner : public Recorder {
 public:
  NeedsPartner() : Recorder("n") {}
  void Start() override {
    // Recorded before the lookup, so "n.Start" is in g_calls even for the component whose Require
    // then fails.
    Recorder::Start();
    required = Require<IPartnerShape>();
    // NeedsPartner is itself a Recorder and the test adds no other kind, so what this finds in the
    // scene is a NeedsPartner.
    optional = Find<Recorder>(Where::Scene);
  }
  engine::Ref<IPartnerShape> required;
  engine::Ref<Recorder> optional;
};

// The partner is added after the component that needs it. That works because the lookup is made in
// Start, during the first frame, and not when the component is added.
TEST_F(EngineTest, AMissingRequiredPartnerIsOneNamedErrorAndTheComponentDoesNotRun) {
  auto& lone = eng.scene().CreateObject("lone");
  lone.AddComponent<NeedsPartner>();
  auto& paired = eng.scene().CreateObject("paired");
  auto& withPartner = paired.AddComponent<NeedsPartner>();
  auto& partner = paired.AddComponent<Partner>();
  eng.Frame(0);
  eng.Frame(0);
  // Still one error after two frames: the failed component is not started again in the second.
  EXPECT_EQ(eng.ErrorCount(), 1);
  EXPECT_THAT(logs, ::testing::Contains("NeedsPartner needs an IPartnerShape on its object"));
  // The lone one started, failed, and took no step; the paired one runs.
  EXPECT_THAT(g_calls, ::testing::ElementsAre("n.Wake", "n.Wake", "n.Start", "n.Start", "n.Update",
                                              "n.AfterUpdate", "n.Update", "n.AfterUpdate"));
  EXPECT_TRUE(withPartner.required);
  EXPECT_TRUE(withPartner.optional);
  // A held partner reads empty once it is destroyed.
  eng.scene().Destroy(partner);
  // Only the component was destroyed, not its object, and no frame has run since: the reference
  // empties on the mark alone.
  EXPECT_FALSE(withPartner.required);
}

// Start waits for the first frame in which the component is both enabled and visible. It is held
// back first by a hidden parent, then by its own switch, and runs once neither stands in the way.
TEST_F(EngineTest, HiddenObjectsAndDisabledComponentsAreNotUpdated) {
  auto& parent = eng.scene().CreateObject("parent");
  auto& child = eng.scene().CreateObject("child", &parent);
  auto& r = child.AddComponent<Recorder>("c");
  parent.SetActive(false);
  eng.Frame(0);
  // Wake does not wait for visibility, but Start does, and hiding the parent is enough to hide the
  // child.
  EXPECT_THAT(g_calls, ::testing::ElementsAre("c.Wake"));
  parent.SetActive(true);
  // Switched off in the same step that shows the parent, so the next frame tests the enabled flag
  // alone.
  r.enabled = false;
  eng.Frame(0);
  EXPECT_THAT(g_calls, ::testing::ElementsAre("c.Wake"));
  r.enabled = true;
  eng.Frame(0);
  EXPECT_THAT(g_calls, ::testing::ElementsAre("c.Wake", "c.Start", "c.Update", "c.AfterUpdate"));
}

// Only the parent is destroyed by hand. The child and its component must follow it through both
// stages, the mark and the sweep.
TEST_F(EngineTest, RemovalIsMarkedAtOnceAndSweptAtFrameEnd) {
  auto& a = eng.scene().CreateObject("a");
  a.AddComponent<Recorder>("a");
  auto& child = eng.scene().CreateObject("child", &a);
  auto* childRec = &child.AddComponent<Recorder>("child");
  engine::Ref<GameObject> ref = a.ToRef();
  engine::Ref<Recorder> childRef = engine::MakeRef(childRec);
  eng.Frame(0);
  g_calls.clear();

  eng.scene().Destroy(a);
  // Marked at once: references read empty, lookups skip it, but it is still in the list.
  EXPECT_FALSE(ref);
  // This reference is to a component on the child, so the mark has gone down the tree at once.
  EXPECT_FALSE(childRef);
  EXPECT_EQ(eng.scene().FindObjectOfType<Recorder>(), nullptr);
  // Both objects are still listed, so code that walks the list before the sweep has to check for
  // the mark.
  EXPECT_EQ(eng.scene().objects().size(), 2u);
  eng.Frame(0);
  // Not updated any more; told once at the sweep; gone from the scene.
  EXPECT_THAT(g_calls, ::testing::ElementsAre("a.Destroyed", "child.Destroyed"));
  EXPECT_TRUE(eng.scene().objects().empty());
  EXPECT_FALSE(ref);
}

TEST_F(EngineTest, ObjectsCreatedDuringAFrameJoinTheNextOne) {
  // Creates an object in the middle of the update pass. The flag limits it to one, since a second
  // "late" would add its own Wake to the second frame.
  struct Spawner : Component {
    void Update() override {
      if (!spawned) {
        spawned = true;
        scene().CreateObject("late").AddComponent<Recorder>("late");
      }
    }
    bool spawned = false;
  };
  eng.scene().CreateObject("s").AddComponent<Spawner>();
  eng.Frame(0);
  // The new component has had its Wake, but neither Start nor Update in the frame that made it.
  EXPECT_THAT(g_calls, ::testing::ElementsAre("late.Wake"));
  eng.Frame(0);
  EXPECT_THAT(g_calls, ::testing::ElementsAre("late.Wake", "late.Start", "late.Update", "late.AfterUpdate"));
}

TEST_F(EngineTest, AnErrorInAStepIsLoggedAndTheLoopGoesOn) {
  // Created first, so its Update throws before good's turn comes; good.Update in the record then
  // proves that the loop carried on.
  eng.scene().CreateObject("bad").AddComponent<Thrower>();
  eng.scene().CreateObject("good").AddComponent<Recorder>("good");
  eng.Frame(0);
  EXPECT_EQ(eng.ErrorCount(), 1);
  EXPECT_THAT(logs, ::testing::Contains("Bluetooth is not initialized"));
  EXPECT_THAT(g_calls, ::testing::Contains("good.Update"));
}

TEST_F(EngineTest, ApplicationPauseResumeAndQuitReachEveryComponent) {
  eng.scene().CreateObject("a").AddComponent<Recorder>("a");
  eng.Frame(0);
  g_calls.clear();
  eng.SetApplicationPaused(true);
  eng.SetApplicationPaused(true);  // no change, no call
  eng.SetApplicationPaused(false);
  // Only a request. The next frame still updates as usual, then tells the components to quit,
  // sweeps them and returns false, which is why "a.Update" stands before "a.Quit".
  eng.Quit();
  EXPECT_FALSE(eng.Frame(0));
  EXPECT_THAT(g_calls, ::testing::ElementsAre("a.Paused", "a.Resumed", "a.Update", "a.AfterUpdate", "a.Quit",
                                              "a.Destroyed"));
}

// Needs its own engine, because the fixture's fixed frame length would override the lengths passed
// here.
TEST_F(EngineTest, TimeIsScaledAndALongFrameIsClamped) {
  engine::EngineConfig c;  // real frame lengths
  Engine real(c, std::make_unique<engine::NullPlatform>(), nullptr);
  real.SetTimeScale(2.0f);
  real.Frame(0.01);
  EXPECT_FLOAT_EQ(real.time().unscaledDeltaTime, 0.01f);
  EXPECT_FLOAT_EQ(real.time().deltaTime, 0.02f);
  real.Frame(5.0);  // a stall
  // The clamp comes before the scale: the stall of 5 s is cut to maxFrameLength, and deltaTime is
  // twice that, not twice 5.
  EXPECT_FLOAT_EQ(real.time().unscaledDeltaTime, real.time().maxFrameLength);
  EXPECT_FLOAT_EQ(real.time().deltaTime, 2 * real.time().maxFrameLength);
}

// --- tasks ---

struct TaskOwner : Component {
  std::vector<std::string> steps;
  // Leaves a mark between its suspension points, so steps shows how far each frame has carried it.
  engine::Task Count() {
    steps.push_back("first");
    co_await engine::NextFrame{};
    steps.push_back("second");
    // Counted from when it is reached. Begun at t = 0.04, it is due at 0.09, and the first 0.02 s
    // frame at or past that is the one at 0.10.
    co_await engine::WaitRealSeconds{0.05};
    steps.push_back("after wait");
    // Inner runs up to its own first suspension without waiting a frame, and this task goes on in
    // the same frame in which Inner ends.
    co_await Inner();
    steps.push_back("after inner");
  }
  engine::Task Inner() {
    steps.push_back("inner");
    co_await engine::NextFrame{};
    steps.push_back("inner 2");
  }
  // Suspends before it throws, so the error comes up in a later frame and not inside StartTask.
  engine::Task Failing() {
    co_await engine::NextFrame{};
    throw engine::InvalidOperationError("Cannot find uuid map for service: x");
  }
};

TEST_F(EngineTest, TaskRunsFirstStepAtOnceThenOneStepPerFrame) {
  auto& owner = eng.scene().CreateObject("o").AddComponent<TaskOwner>();
  // Starts the component and puts the clock at 0.02 before the task begins; the times noted below
  // count from here.
  eng.Frame(0);
  owner.StartTask(owner.Count());
  EXPECT_THAT(owner.steps, ::testing::ElementsAre("first"));
  eng.Frame(0);  // t = 0.04
  EXPECT_THAT(owner.steps, ::testing::ElementsAre("first", "second"));
  eng.Frame(0);  // 0.06: 0.02 s after the wait began
  eng.Frame(0);  // 0.08
  EXPECT_EQ(owner.steps.size(), 2u);
  eng.Frame(0);  // 0.10: 0.06 s after, the wait of 0.05 s is over; the inner task runs inside
  EXPECT_THAT(owner.steps, ::testing::ElementsAre("first", "second", "after wait", "inner"));
  // One frame takes both steps: the inner task ends and the outer one runs on to its own end.
  eng.Frame(0);
  EXPECT_THAT(owner.steps, ::testing::ElementsAre("first", "second", "after wait", "inner", "inner 2", "after inner"));
  // A finished task is dropped from the scheduler.
  EXPECT_EQ(eng.tasks().Count(), 0u);
}

// Here the task begins inside a frame. If that same frame also resumed it, steps would already
// hold "second" after the first Frame call.
TEST_F(EngineTest, ATaskStartedInUpdateTakesItsSecondStepInTheNextFrame) {
  struct Starter : TaskOwner {
    void Update() override {
      if (!started) {
        started = true;
        StartTask(Count());
      }
    }
    bool started = false;
  };
  auto& owner = eng.scene().CreateObject("o").AddComponent<Starter>();
  eng.Frame(0);
  EXPECT_THAT(owner.steps, ::testing::ElementsAre("first"));
  eng.Frame(0);
  EXPECT_THAT(owner.steps, ::testing::ElementsAre("first", "second"));
}

// Two tasks share one owner. The first throws when resumed, and the second must neither stop with
// it nor outlive the owner.
TEST_F(EngineTest, TaskEndsWithItsComponentAndAnErrorEndsOnlyThatTask) {
  auto& o = eng.scene().CreateObject("o");
  auto& owner = o.AddComponent<TaskOwner>();
  eng.Frame(0);
  owner.StartTask(owner.Failing());
  owner.StartTask(owner.Count());
  eng.Frame(0);
  EXPECT_EQ(eng.ErrorCount(), 1);
  EXPECT_THAT(logs, ::testing::Contains("Cannot find uuid map for service: x"));
  EXPECT_EQ(eng.tasks().Count(), 1u);
  eng.scene().Destroy(o);
  // Now t = 0.06, while the wait in Count, begun at 0.04, would last until 0.09. The count falls
  // to zero because the owner is gone, not because the task finished.
  eng.Frame(0);
  EXPECT_EQ(eng.tasks().Count(), 0u);
}

// --- callback lists ---

TEST(CallbackListTest, ChangesDuringAnInvocationDoNotAffectIt) {
  engine::CallbackList<int> list;
  std::vector<std::string> calls;
  // Declared out here because the first callback captures them by reference, and because a
  // subscription held only inside the callback would be released when it returns.
  engine::CallbackList<int>::Subscription late, second;
  auto first = list.Subscribe([&](int v) {
    calls.push_back("first " + std::to_string(v));
    late = list.Subscribe([&](int w) { calls.push_back("late " + std::to_string(w)); });
    second.Release();
  });
  second = list.Subscribe([&](int v) { calls.push_back("second " + std::to_string(v)); });
  list.Invoke(1);
  // "late" joined after the invocation began; "second" left during it and is not called.
  EXPECT_THAT(calls, ::testing::ElementsAre("first 1"));
  calls.clear();
  // Otherwise Invoke(2) would run it again, record "first 2" and replace the late subscription.
  first.Release();
  list.Invoke(2);
  EXPECT_THAT(calls, ::testing::ElementsAre("late 2"));
}

// A listener that owns its subscription, as a component does, and whose callback writes
// into its own memory: a call after it was freed is a heap-use-after-free under ASan.
struct Listener {
  // Shared with the list, so whether the listener still lives can be asked after its memory is
  // gone.
  std::shared_ptr<engine::ObjectLife> life = std::make_shared<engine::ObjectLife>();
  std::vector<int> seen;
  engine::CallbackList<int>::Subscription subscription;
  // Runs before the members are destroyed, so the flag is already down when the subscription is
  // released.
  ~Listener() { life->alive = false; }
};

TEST(CallbackListTest, AnEarlierCallbackThatDestroysALaterListenerSkipsIt) {
  engine::CallbackList<int> list;
  auto* freed = new Listener;
  auto* marked = new Listener;
  auto* kept = new Listener;
  // Subscribed before the three listeners, so it runs ahead of them. It acts only on 7; on the
  // later 8 it must not delete freed a second time.
  auto killer = list.Subscribe([&](int v) {
    if (v != 7) return;
    delete freed;                 // released by its destructor
    marked->life->alive = false;  // marked destroyed, swept later: still subscribed
  });
  for (Listener* l : {freed, marked, kept})
    l->subscription = list.Subscribe(l->life, [l](int v) { l->seen.push_back(v); });
  // The three cases in one pass: freed no longer exists, marked exists but counts as dead, and
  // kept must still get its call after both were skipped.
  list.Invoke(7);
  EXPECT_TRUE(marked->seen.empty());
  EXPECT_THAT(kept->seen, ::testing::ElementsAre(7));
  list.Invoke(8);
  EXPECT_THAT(kept->seen, ::testing::ElementsAre(7, 8));
  delete marked;
  delete kept;
  // Deleting the listeners released their subscriptions; killer's is the one left.
  EXPECT_EQ(list.Size(), 1u);
}

TEST(CallbackListTest, AListDestroyedByItsOwnCallbackFinishesThatInvocation) {
  auto* list = new engine::CallbackList<int>();
  std::vector<std::string> calls;
  auto first = list->Subscribe([&](int v) { calls.push_back("first " + std::to_string(v)); });
  auto killer = list->Subscribe([&](int) {
    delete list;  // the owner of the event goes while it raises it
    // Reads the captured reference after the delete, so the running callback must outlive the list
    // that held it.
    list = nullptr;
  });
  auto last = list->Subscribe([&](int v) { calls.push_back("last " + std::to_string(v)); });
  list->Invoke(3);
  EXPECT_EQ(list, nullptr);
  EXPECT_THAT(calls, ::testing::ElementsAre("first 3", "last 3"));
  last.Release();  // the list is gone: nothing to release from
  // Never released by hand: it turns inactive because its list is gone.
  EXPECT_FALSE(first.Active());
}

TEST(CallbackListTest, ANestedInvocationSeesTheChangesOfTheOuterOneAndTheOuterOneDoesNot) {
  engine::CallbackList<int> list;
  std::vector<std::string> calls;
  engine::CallbackList<int>::Subscription added, outer;
  outer = list.Subscribe([&](int v) {
    calls.push_back("outer " + std::to_string(v));
    // Ends the recursion: the nested Invoke(2) reaches this callback again and stops here.
    // Invoke(3) stops here too, so added is not replaced.
    if (v != 1) return;
    added = list.Subscribe([&](int w) { calls.push_back("added " + std::to_string(w)); });
    list.Invoke(2);  // raised again from inside: the list as it stands now
  });
  // Gives "outer 1", then the nested pass gives "outer 2" and "added 2". Back in the pass for 1,
  // added is not called, as it joined after that pass began.
  list.Invoke(1);
  EXPECT_THAT(calls, ::testing::ElementsAre("outer 1", "outer 2", "added 2"));
  calls.clear();
  list.Invoke(3);
  EXPECT_THAT(calls, ::testing::ElementsAre("outer 3", "added 3"));
}

TEST(CallbackListTest, ASubscriptionReleasesItselfWhenDestroyed) {
  engine::CallbackList<int> list;
  int hits = 0;
  {
    auto s = list.Subscribe([&](int) { ++hits; });
    list.Invoke(0);
  }
  list.Invoke(0);
  EXPECT_EQ(hits, 1);
  EXPECT_TRUE(list.Empty());
  // A subscription that outlives its list releases harmlessly.
  auto* outer = new engine::CallbackList<int>();
  auto s = outer->Subscribe([](int) {});
  delete outer;
  s.Release();
}

// Through a sink others subscribe; only the list's owner can invoke.
template <typename S>
concept Invocable = requires(S& sink) { sink.Invoke(1.0); };
static_assert(!Invocable<engine::CallbackList<double>::Sink>);
// The counterpart to the line above: it shows that the concept can hold, so Sink does not fail it
// merely because the expression is malformed.
static_assert(Invocable<engine::CallbackList<double>>);

struct SleepListener : Component {
  std::vector<double> heard;
  engine::CallbackList<double>::Subscription subscription;
};

TEST_F(EngineTest, SleepListenersHearHowLongAndADestroyedOneIsNotCalled) {
  auto& kept = eng.scene().CreateObject("kept").AddComponent<SleepListener>();
  auto& gone = eng.scene().CreateObject("gone").AddComponent<SleepListener>();
  // Passing the component ties the entry to its life, so a destroyed listener is skipped while its
  // subscription is still held.
  kept.subscription = eng.sleptDelegates.Subscribe(kept, [&](double s) { kept.heard.push_back(s); });
  gone.subscription = eng.sleptDelegates.Subscribe(gone, [&](double s) { gone.heard.push_back(s); });
  std::vector<double> plain;
  // Subscribed without an owner: heard for as long as the handle lives.
  auto test = eng.sleptDelegates.Subscribe([&](double s) { plain.push_back(s); });

  eng.Sleep(0.001);
  eng.scene().Destroy(gone.gameObject());  // marked: its entry is skipped before the sweep
  eng.Sleep(0.002);
  eng.Sleep(0);  // no sleep, nothing heard
  // Compared exactly: listeners get the length that was asked for, not a measured one.
  EXPECT_THAT(kept.heard, ::testing::ElementsAre(0.001, 0.002));
  EXPECT_THAT(gone.heard, ::testing::ElementsAre(0.001));
  EXPECT_THAT(plain, ::testing::ElementsAre(0.001, 0.002));
}

}  // namespace
