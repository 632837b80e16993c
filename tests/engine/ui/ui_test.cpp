// The interface layer on the null platform: layout against the reference resolution,
// calls by name with typed arguments, and the pointer and keys through controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "engine/engine_components.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_call.h"
#include "engine/ui/ui_system.h"

namespace {

// A frame of any size.
class SizedPlatform : public engine::NullPlatform {
 public:
  // The size is fixed at construction. The layout test varies it to change the canvas's scale and
  // shape, and the other tests keep the 1280×720 default of Ui.
  SizedPlatform(int w, int h) : w_(w), h_(h) {}
  int FrameWidth() const override { return w_; }
  int FrameHeight() const override { return h_; }

 private:
  int w_, h_;
};

// Records what controls call, with their arguments.
class Recorder : public engine::Component {
 public:
  // Calls are kept in the order they came and compared as exact text, so a test checks the
  // operation, its arguments and the sequence at once. The list grows until a test clears it.
  std::vector<std::string> calls;
  void Flag(bool b) { calls.push_back(std::string("Flag(") + (b ? "true" : "false") + ")"); }
  void Page(int n) { calls.push_back("Page(" + std::to_string(n) + ")"); }
  // std::to_string prints a float with six decimals, so 0.5 is recorded as "0.500000" and -1e1 as
  // "-10.000000".
  void Mix(float f, std::string s) { calls.push_back("Mix(" + std::to_string(f) + "," + s + ")"); }
  void Poke() { calls.push_back("Poke"); }
};

// What the game would see of a key: whether it read as down in this frame's Update.
class KeyWatcher : public engine::Component {
 public:
  // Never emptied: a check that a key was not seen covers every frame so far, and must come before
  // the press that is meant to reach the game.
  std::vector<engine::Key> seen;
  // Reads the input as a game component would, so a key the interface took for itself does not
  // show up here.
  void Update() override {
    for (engine::Key k : {engine::Key::Space, engine::Key::Return, engine::Key::Escape, engine::Key::Down})
      if (input().KeyDown(k)) seen.push_back(k);
  }
  bool Saw(engine::Key k) const { return std::find(seen.begin(), seen.end(), k) != seen.end(); }
};

// A running engine with a "Target" object to call and a "Canvas" to put controls on. The trace
// lambda captures this, so a Ui has to stay where it was built and cannot be copied or moved.
struct Ui {
  explicit Ui(int w = 1280, int h = 720) {
    auto registry = std::make_shared<engine::Registry>();
    engine::RegisterEngineComponents(*registry);
    // The names given here are the ones call texts use: "Target/Recorder.Page(7)" needs both the
    // component name and the action name in the registry. KeyWatcher is added without a name
    // because no call addresses it.
    registry->Register<Recorder>("Recorder");
    registry->RegisterAction("Recorder", "Flag", &Recorder::Flag);
    registry->RegisterAction("Recorder", "Page", &Recorder::Page);
    registry->RegisterAction("Recorder", "Mix", &Recorder::Mix);
    registry->RegisterAction("Recorder", "Poke", &Recorder::Poke);
    engine::EngineConfig config;
    config.fixedFrameLength = 1.0 / 60;
    eng = std::make_unique<engine::Engine>(config, std::make_unique<SizedPlatform>(w, h), registry);
    engine::SetLogToStderr(false);
    eng->traceSink = [this](const char* type, std::span<const engine::TraceField>) { trace.emplace_back(type); };
    auto& r = eng->scene().CreateObject("Target");
    recorder = &r.AddComponent<Recorder>();
    r.AddComponent<engine::Component>();  // unregistered: calls skip it
    keys = &r.AddComponent<KeyWatcher>();
    canvasObject = &eng->scene().CreateObject("Canvas");
    canvasObject->AddComponent<engine::Canvas>();
  }
  ~Ui() { engine::SetLogToStderr(true); }

  // Without a parent the element hangs on the canvas. Anchors and pivot keep their defaults, which
  // centre it: offset {0, 0} puts its middle at (640, 360) on a 1280×720 canvas.
  engine::RectTransform& Element(const std::string& name, engine::Vec2 offset, engine::Vec2 size,
                                 engine::GameObject* parent = nullptr) {
    auto& o = eng->scene().CreateObject(name, parent ? parent : canvasObject);
    auto& rt = o.AddComponent<engine::RectTransform>();
    rt.offset = offset;
    rt.size = size;
    return rt;
  }
  engine::Button& ButtonAt(const std::string& name, engine::Vec2 offset, std::vector<std::string> calls) {
    auto& rt = Element(name, offset, {200, 60});
    rt.gameObject().AddComponent<engine::Image>();
    auto& b = rt.gameObject().AddComponent<engine::Button>();
    b.onClick = std::move(calls);
    return b;
  }
  // Input takes positions as fractions of the frame, so canvas units are divided by the reference
  // size: (640, 360) becomes (0.5, 0.5). This holds only while the canvas is 1280×720, as with the
  // default frame. y grows upwards.
  void Mouse(engine::Vec2 canvas, bool down) {
    eng->input().MouseButton(down, canvas.x / 1280, canvas.y / 720);
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) eng->Frame(0);
  }
  // The key is held for one frame, and its release is left for the next Step. Two presses of one
  // key in a row therefore put a release and a new press before the same frame, and the second
  // must still count.
  void Press(engine::Key k) {
    eng->input().PressKey(k);
    Step();
    eng->input().ReleaseKey(k);
  }

  // Owns the scene. The three pointers below lead into it and are valid only as long as it lives.
  std::unique_ptr<engine::Engine> eng;
  Recorder* recorder;
  KeyWatcher* keys;
  engine::GameObject* canvasObject;
  std::vector<std::string> trace;
};

void ExpectRect(const engine::UiRect& r, engine::Vec2 min, engine::Vec2 size) {
  EXPECT_NEAR(r.min.x, min.x, 0.01);
  EXPECT_NEAR(r.min.y, min.y, 0.01);
  EXPECT_NEAR(r.size.x, size.x, 0.01);
  EXPECT_NEAR(r.size.y, size.y, 0.01);
}

TEST(UiLayout, AnchorsPivotAndSizeRelativeToTheParent) {
  Ui ui;
  auto& box = ui.Element("Box", {0, 0}, {400, 200});  // centred in 1280×720
  ExpectRect(box.Rect(), {440, 260}, {400, 200});
  struct Case {
    engine::Vec2 anchorMin, anchorMax, pivot, offset, size, min, rectSize;
  } cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {100, 50}, {600, 315}, {100, 50}},  // centred, moved
      {{0, 1}, {0, 1}, {0, 1}, {8, -8}, {100, 50}, {448, 402}, {100, 50}},                      // hangs top-left
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {450, 270}, {380, 180}},               // stretched, inset
      {{0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 30}, {440, 265}, {400, 30}},                      // a bar along the bottom
  };
  // Size is added to the span between the anchors. Stretched over the 400×200 box, {-20, -20}
  // leaves 380×180, starting 10 further in at (450, 270). With both anchors on the top-left corner
  // (440, 460), offset {8, -8} puts the top edge at 452 and the bottom at 402.
  for (const Case& c : cases) {
    auto& rt = ui.Element("Child", c.offset, c.size, &box.gameObject());
    // The fields are set after the element exists and Rect is read with no frame between, so the
    // layout has to follow the current values and not those of an earlier frame.
    rt.anchorMin = c.anchorMin;
    rt.anchorMax = c.anchorMax;
    rt.pivot = c.pivot;
    ExpectRect(rt.Rect(), c.min, c.rectSize);
  }
}

TEST(UiLayout, TheCanvasKeepsTheReferenceInViewAndTakesTheFramesShape) {
  const struct {
    int w, h;
    float scale;
    engine::Vec2 canvas;
  } cases[] = {{1280, 720, 1, {1280, 720}}, {640, 360, 0.5f, {1280, 720}}, {1024, 768, 0.8f, {1280, 960}},
               {2560, 1080, 1.5f, {2560.0f / 1.5f, 720}}};
  // The scale is the smaller of width / 1280 and height / 720. For 1024×768 that is min(0.8, 1.07)
  // = 0.8, so the canvas is 1280×960: the reference fits and the spare room goes to the height.
  // For 2560×1080 it is 1.5, and the width grows instead.
  for (const auto& c : cases) {
    Ui ui(c.w, c.h);
    auto& canvas = *ui.canvasObject->GetComponent<engine::Canvas>();
    EXPECT_FLOAT_EQ(canvas.Scale(), c.scale) << c.w << "x" << c.h;
    ExpectRect(canvas.Rect(), {0, 0}, c.canvas);
    // Hung from the top-right corner, an element stays in that corner in frame pixels.
    auto& rt = ui.Element("Corner", {0, 0}, {100, 50});
    rt.anchorMin = rt.anchorMax = rt.pivot = {1, 1};
    const engine::UiRect px = rt.PixelRect();
    EXPECT_NEAR(px.min.x + px.size.x, c.w, 0.01);
    EXPECT_NEAR(px.min.y + px.size.y, c.h, 0.01);
    EXPECT_NEAR(px.size.x, 100 * c.scale, 0.01);
  }
}

TEST(UiCall, TextsAreParsedAndArgumentsTypedOrRefusedWithTheReason) {
  Ui ui;
  // Quotes keep a comma inside one argument and are dropped from the value. A number with a
  // fraction is refused for an int, not cut to 2, and 1 does not stand for true.
  const struct {
    const char* text;
    const char* result;  // the recorded call, or a part of the error
  } cases[] = {
      {"Target/Recorder.Flag(false)", "Flag(false)"},
      {"Target/Recorder.Page(2)", "Page(2)"},
      {"Target/Recorder.Mix(0.5, \"a, b\")", "Mix(0.500000,a, b)"},
      {"Target/Recorder.Mix(-1e1, word)", "Mix(-10.000000,word)"},
      {"Target/Recorder.Poke", "Poke"},
      {" Target/Recorder.Poke() ", "Poke"},
      {"Target/Recorder.Flag(1)", "argument 1 (1) must be true or false"},
      {"Target/Recorder.Page(2.5)", "must be a whole number"},
      {"Target/Recorder.Mix(x, y)", "must be a number"},
      {"Target/Recorder.Page()", "takes 1 argument(s), found 0"},
      {"Target/Recorder.Poke(1)", "takes 0 argument(s), found 1"},
      {"Target/Recorder.Mix(1, \"open)", "a quoted argument is not closed"},
      {"Target/Recorder.Page(1", "must end with ')'"},
      {"Target/Recorder.Page(1,)", "an argument is empty"},
      {"Recorder.Poke", "expected \"OBJECT/Component.Operation(arguments)\""},
      {"Target/Recorder.Nothing", "Recorder has no operation Nothing"},
      {"Nowhere/Recorder.Poke", "no scene object \"Nowhere\""},
      {"Canvas/Recorder.Poke", "\"Canvas\" has no Recorder"},
  };
  for (const auto& c : cases) {
    ui.recorder->calls.clear();
    try {
      // Parsing, lookup and typing errors arrive as the same exception, so binding and invoking
      // share one try. A text that should be refused but runs fails below, since its recorded call
      // does not equal the error text.
      engine::BoundCall::Bind(ui.eng->scene(), ui.eng->registry(), c.text).Invoke();
      ASSERT_EQ(ui.recorder->calls.size(), 1u) << c.text;
      EXPECT_EQ(ui.recorder->calls[0], c.result) << c.text;
    } catch (const engine::InvalidOperationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.result), std::string::npos) << c.text << ": " << e.what();
    }
  }
}

TEST(UiButton, ActsOnReleaseOverItselfAndOnlyWhileShownAndUsable) {
  Ui ui;
  auto& b = ui.ButtonAt("Ok", {0, 0}, {"Target/Recorder.Page(7)"});
  ui.Step();
  const engine::Vec2 c = b.Rect().Center();
  ui.Mouse(c, true);
  ui.Step();
  EXPECT_TRUE(ui.recorder->calls.empty()) << "nothing on the press";
  EXPECT_EQ(b.look(), engine::Selectable::Look::Pressed);
  ui.Mouse(c, false);
  ui.Step();
  EXPECT_EQ(ui.recorder->calls, std::vector<std::string>{"Page(7)"});
  EXPECT_EQ(ui.eng->ui().selected(), &b);

  // Pressed here, released elsewhere: no click.
  ui.Mouse(c, true);
  // Press and release both arrive before the next frame, so the events must be handled one by one
  // with their own positions. The button covers x 540 to 740 and y 330 to 390, so (10, 10) is well
  // outside it.
  ui.Mouse({10, 10}, false);
  ui.Step();
  EXPECT_EQ(ui.recorder->calls.size(), 1u);

  // Not usable, or hidden: the press is not the button's, and neither is a finger.
  b.interactable = false;
  ui.Mouse(c, true);
  ui.Mouse(c, false);
  ui.Step();
  EXPECT_EQ(b.look(), engine::Selectable::Look::Disabled);
  // Made usable again, so that being hidden is the one reason left for the button to ignore the
  // touch.
  b.interactable = true;
  b.gameObject().SetActive(false);
  ui.eng->input().TouchDown(3, c.x / 1280, c.y / 720);
  ui.Step();
  EXPECT_EQ(ui.eng->input().TouchCount(), 1) << "the game's";
  ui.eng->input().TouchUp(3);
  EXPECT_EQ(ui.recorder->calls.size(), 1u);
  EXPECT_EQ(ui.eng->ui().selected(), nullptr) << "a hidden selection reads as none";
}

TEST(UiSlider, DragClickOnTheTrackKeysAndSettingFromCode) {
  Ui ui;
  auto& rt = ui.Element("Volume", {0, 0}, {420, 40});
  auto& s = rt.gameObject().AddComponent<engine::Slider>();
  s.minValue = 0;
  s.maxValue = 10;
  int changes = 0;
  // Starts outside the slider's range of 0 to 10, so it cannot pass for a reported value.
  float last = -1;
  auto sub = s.SubscribeValueChanged(*ui.recorder, [&](float v) {
    ++changes;
    last = v;
  });
  ui.Step();

  s.SetValue(4);
  EXPECT_EQ(changes, 1);
  s.SetValue(4);
  EXPECT_EQ(changes, 2) << "from code, the event comes also when the value stays";
  // Values past the range are clamped to its end: 99 becomes 10.
  s.SetValue(99);
  EXPECT_FLOAT_EQ(s.Value(), 10);

  // PointOf gives the canvas point where a value sits, so the test need not know how the track
  // lies within the 420-wide element.
  ui.Mouse(s.PointOf(2.5f), true);  // a press on the track jumps there
  ui.Step();
  EXPECT_NEAR(s.Value(), 2.5f, 0.01f);
  // The move and the release fall in the same frame: the slider must take the new position before
  // the drag ends, or it would stay at 2.5.
  ui.eng->input().MouseMove(s.PointOf(7).x / 1280, s.PointOf(7).y / 720);
  ui.Mouse(s.PointOf(7), false);
  ui.Step();
  EXPECT_NEAR(last, 7, 0.01f);

  ui.Press(engine::Key::Right);  // selected by the press: the keys step it
  // One step is 10 / 20 = 0.5, so the value goes from 7 to 7.5, and the two Left presses below
  // bring it to 6.5.
  EXPECT_NEAR(s.Value(), 7.5f, 0.01f);
  ui.Press(engine::Key::Left);
  ui.Press(engine::Key::Left);
  EXPECT_NEAR(s.Value(), 6.5f, 0.01f);
}

TEST(UiSlider, ARangeAsWideAsAFloatDragsStepsAndDrawsWithoutOverflow) {
  Ui ui;
  auto& rt = ui.Element("Wide", {0, 0}, {420, 40});
  auto& s = rt.gameObject().AddComponent<engine::Slider>();
  // The difference of these limits, 2 × FLT_MAX, is infinite as a float, so a plain max - min
  // would spoil each position and step derived from it.
  s.minValue = -FLT_MAX;
  s.maxValue = FLT_MAX;
  ui.Step();
  const engine::Vec2 start = s.PointOf(-FLT_MAX), end = s.PointOf(FLT_MAX);
  EXPECT_NEAR(s.PointOf(0).x, (start.x + end.x) / 2, 0.01f) << "zero sits in the middle";
  EXPECT_GT(s.PointOf(FLT_MAX / 2).x, s.PointOf(0).x);

  // A drag from the middle towards the right end rises, all the way to it, and never flips.
  ui.Mouse(s.PointOf(0), true);
  ui.Step();
  // Dividing by FLT_MAX brings the range to -1..1, where a tolerance of 0.01 means something.
  EXPECT_NEAR(s.Value() / FLT_MAX, 0, 0.01f);
  for (float x : {0.75f, 0.99f, 1.0f, 1.5f}) {
    const float px = start.x + (end.x - start.x) * x;
    ui.eng->input().MouseMove(px / 1280, start.y / 720);
    ui.Step();
    // A fraction x of the track stands for 2x - 1: 0.75 gives 0.5 and 0.99 gives 0.98. At 1.5 the
    // pointer is past the end, and the value stays at the maximum.
    EXPECT_NEAR(s.Value() / FLT_MAX, std::min(x, 1.0f) * 2 - 1, 0.01f) << "at " << x;
    EXPECT_TRUE(std::isfinite(s.Value()));
  }
  ui.Mouse(end, false);
  ui.Step();

  // A key step is a twentieth of the range, also from the very end.
  ui.Press(engine::Key::Left);
  // A twentieth of the range is 0.1 × FLT_MAX, so one step down from the end leaves 0.9.
  EXPECT_NEAR(s.Value() / FLT_MAX, 0.9f, 0.001f);
  ui.Press(engine::Key::Right);
  // The first Right may land just short of the end through rounding; the second would go beyond it
  // and must stop at exactly FLT_MAX, not at infinity.
  ui.Press(engine::Key::Right);
  EXPECT_EQ(s.Value(), FLT_MAX);
  s.SetValue(-FLT_MAX);
  ui.Press(engine::Key::Right);
  EXPECT_NEAR(s.Value() / FLT_MAX, -0.9f, 0.001f);
}

TEST(UiNavigation, ArrowsMoveTheSelectionEnterPressesEscapeCancels) {
  Ui ui;
  // Stacked from top to bottom by offset, since y grows upwards: 100, 0, -100.
  auto& top = ui.ButtonAt("Top", {0, 100}, {"Target/Recorder.Page(1)"});
  auto& middle = ui.ButtonAt("Middle", {0, 0}, {"Target/Recorder.Page(2)"});
  auto& back = ui.ButtonAt("Back", {0, -100}, {"Target/Recorder.Page(3)"});
  back.cancel = true;
  ui.Step();

  ui.Press(engine::Key::Space);  // nothing selected: the game's Space
  EXPECT_TRUE(ui.keys->Saw(engine::Key::Space));
  EXPECT_TRUE(ui.recorder->calls.empty());
  ui.Press(engine::Key::Down);  // nothing selected yet: the top control
  EXPECT_EQ(ui.eng->ui().selected(), &top);
  EXPECT_FALSE(ui.keys->Saw(engine::Key::Down));
  ui.Press(engine::Key::Down);
  EXPECT_EQ(ui.eng->ui().selected(), &middle);
  EXPECT_EQ(middle.look(), engine::Selectable::Look::Selected);
  // The selected control, and only it, is framed by its outline, just outside it.
  std::vector<engine::DrawQuad> framed, plain;
  // These buttons add no quads of their own unless selected, and then four, one for each side of
  // the outline.
  middle.CollectQuads(framed);
  top.CollectQuads(plain);
  EXPECT_TRUE(plain.empty());
  ASSERT_EQ(framed.size(), 4u);
  const engine::UiRect r = middle.GetComponent<engine::RectTransform>()->PixelRect();
  // The first quad is the top side: its lower edge, centre minus half its height, must meet the
  // button's upper edge.
  EXPECT_NEAR(framed[0].center.y - framed[0].size.y / 2, r.min.y + r.size.y, 0.01) << "above, not over it";
  for (const engine::DrawQuad& q : framed) EXPECT_EQ(q.color, middle.looks.outline);
  ui.Press(engine::Key::Return);
  ui.Press(engine::Key::Escape);
  EXPECT_FALSE(ui.keys->Saw(engine::Key::Return)) << "the interface's keys";
  EXPECT_FALSE(ui.keys->Saw(engine::Key::Escape));
  // Return ran the selected middle button, while Escape ran Back without the selection having been
  // moved there.
  EXPECT_EQ(ui.recorder->calls, (std::vector<std::string>{"Page(2)", "Page(3)"}));

  ui.eng->ui().ClearSelection();
  EXPECT_EQ(ui.eng->ui().selected(), nullptr);
  // With the one cancel button hidden, Escape has no taker in the interface. Saw was still false
  // for it above, so a hit now can only come from this press.
  back.gameObject().SetActive(false);
  ui.Press(engine::Key::Escape);
  EXPECT_TRUE(ui.keys->Saw(engine::Key::Escape)) << "no cancel button shown: the game's";
  EXPECT_EQ(ui.recorder->calls.size(), 2u);
}

}  // namespace
