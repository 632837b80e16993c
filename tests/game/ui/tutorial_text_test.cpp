// The tutorial's message box: the fades in real time, the box fitted to the text, and
// fade times of 0 or less.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "engine/render/text.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/register_components.h"
#include "game/ui/tutorial_text.h"

namespace {

using game::TextState;
using game::TutorialText;

// Frames of 1/16 s (the engine counts no frame as longer than 0.1 s): two make an eighth.
constexpr double kFrame = 0.0625;

// A box with a label in it on a canvas, frames of `frame` seconds.
struct MessageBox {
  explicit MessageBox(double frame = kFrame) {
    engine::EngineConfig config;
    config.assetRoot = CHOMP_ASSET_DIR;
    config.fixedFrameLength = frame;
    auto registry = std::make_shared<engine::Registry>();
    game::RegisterComponents(*registry);
    eng = std::make_unique<engine::Engine>(config, std::make_unique<engine::NullPlatform>(), registry);
    engine::SetLogToStderr(false);
    engine::Scene& scene = eng->scene();
    scene.BeginBuild();
    auto& root = scene.CreateObject("TutorialText");
    root.AddComponent<engine::Canvas>();
    text = &root.AddComponent<TutorialText>();
    auto& boxObject = scene.CreateObject("Box", &root);
    box = &boxObject.AddComponent<engine::RectTransform>();
    box->size = {600, 100};
    image = &boxObject.AddComponent<engine::Image>();
    image->color = {0.2f, 0.3f, 0.4f, 0.9f};
    auto& labelObject = scene.CreateObject("Label", &boxObject);
    labelObject.AddComponent<engine::RectTransform>();
    label = &labelObject.AddComponent<engine::Text>();
    label->fontSize = 26;
    label->color = {1, 0.9f, 0.8f, 0.7f};
    boxObject.SetActive(false);
    labelObject.SetActive(false);
    text->textBackground = engine::MakeRef(box);
    text->textBackgroundImage = engine::MakeRef(image);
    text->textLabel = engine::MakeRef(label);
    scene.EndBuild();
    eng->Frame(0);
  }
  ~MessageBox() {
    eng.reset();
    engine::SetLogToStderr(true);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) eng->Frame(0);
  }
  // The alpha of both, which must agree, and the colours they keep.
  float Alpha() const {
    EXPECT_EQ(label->color.a, image->color.a);
    EXPECT_FLOAT_EQ(label->color.g, 0.9f);
    EXPECT_FLOAT_EQ(image->color.b, 0.4f);
    return label->color.a;
  }

  std::unique_ptr<engine::Engine> eng;
  TutorialText* text;
  engine::RectTransform* box;
  engine::Image* image;
  engine::Text* label;
};

TEST(TutorialTextTest, AMessageFadesInStaysAndFadesOutAndTheBoxFitsIt) {
  MessageBox m;
  EXPECT_EQ(m.text->textState(), TextState::None);
  m.text->SetText("Press Space to jump", 2.0f, false);
  EXPECT_TRUE(m.box->gameObject().ActiveSelf());
  EXPECT_TRUE(m.label->gameObject().ActiveSelf());
  EXPECT_EQ(m.label->text, "Press Space to jump");
  EXPECT_GT(m.label->PreferredWidth(), 100);
  EXPECT_FLOAT_EQ(m.box->size.x, m.label->PreferredWidth() + 150);
  EXPECT_FLOAT_EQ(m.box->size.y, 100) << "the box keeps its height";
  EXPECT_EQ(m.Alpha(), 0);

  for (float want : {0.25f, 0.5f, 0.75f, 1.0f}) {
    m.Step(2);
    EXPECT_EQ(m.text->textState(), TextState::FadeIn);
    EXPECT_FLOAT_EQ(m.Alpha(), want);
  }
  m.Step();  // the fade-in's timer runs out: only the state changes
  EXPECT_EQ(m.text->textState(), TextState::Visible);
  EXPECT_FLOAT_EQ(m.Alpha(), 1);
  m.Step(32);  // 2.0 s at full strength
  EXPECT_EQ(m.text->textState(), TextState::Visible);
  m.Step();  // and the frame in which it runs out
  EXPECT_EQ(m.text->textState(), TextState::FadeOut);
  EXPECT_FLOAT_EQ(m.Alpha(), 1);
  for (float want : {0.75f, 0.5f, 0.25f, 0.0f}) {
    m.Step(2);
    EXPECT_FLOAT_EQ(m.Alpha(), want);
  }
  m.Step();
  EXPECT_EQ(m.text->textState(), TextState::None);
  m.Step(3);
  EXPECT_EQ(m.Alpha(), 0);
  EXPECT_TRUE(m.box->gameObject().ActiveSelf()) << "faded out, not hidden";

  // A longer message widens the box; the text's own width decides it.
  const float before = m.box->size.x;
  m.text->SetText("A storm cloud: this one shares nothing with you", 1, false);
  EXPECT_GT(m.box->size.x, before);
  EXPECT_FLOAT_EQ(m.box->size.x, m.label->PreferredWidth() + 150);
}

TEST(TutorialTextTest, StayVisibleWaitsForTheFadeOutAndAFadeOutInNoneDoesNothing) {
  MessageBox m;
  m.text->StartFadeOut();
  EXPECT_EQ(m.text->textState(), TextState::None);
  m.text->SetText("Press Tab to start the scored run", 0, true);
  m.Step(160);  // ten seconds on
  EXPECT_EQ(m.text->textState(), TextState::Visible);
  EXPECT_FLOAT_EQ(m.Alpha(), 1);
  m.text->SetText("again", 0, true);  // a new message starts over from nothing
  EXPECT_EQ(m.text->textState(), TextState::FadeIn);
  EXPECT_EQ(m.Alpha(), 0);
  m.Step(4);
  EXPECT_FLOAT_EQ(m.Alpha(), 0.5f);
  m.text->StartFadeOut();  // from the fade-in: the fade-out from its start
  m.Step(2);
  EXPECT_FLOAT_EQ(m.Alpha(), 0.75f);
  m.Step(7);
  EXPECT_EQ(m.text->textState(), TextState::None);
}

// Neither a pause (time scale 0) nor a faster game changes the length of a fade.
TEST(TutorialTextTest, FadesRunInRealTime) {
  for (float scale : {0.0f, 0.25f, 1.8f}) {
    SCOPED_TRACE(scale);
    MessageBox m;
    m.eng->SetTimeScale(scale);
    m.text->SetText("Jump again in the air: a double jump", 0.5f, false);
    m.Step(4);
    EXPECT_FLOAT_EQ(m.Alpha(), 0.5f);
    m.Step(5 + 9 + 9);
    EXPECT_EQ(m.text->textState(), TextState::None);
  }
}

// A fade of 0 or less is instant: no 0/0, no NaN reaching the drawing.
TEST(TutorialTextTest, FadeTimesOfZeroOrLessAreInstant) {
  for (float fade : {0.0f, -1.0f}) {
    for (double frame : {kFrame, 0.0}) {
      SCOPED_TRACE(testing::Message() << "fade " << fade << ", frame " << frame);
      MessageBox m(frame);
      m.text->fadeInTime = fade;
      m.text->fadeOutTime = fade;
      m.text->SetText("Eaten!", 0.25f, false);
      m.Step();
      EXPECT_FALSE(std::isnan(m.Alpha()));
      EXPECT_EQ(m.Alpha(), 1) << "shown at once";
      EXPECT_EQ(m.text->textState(), TextState::Visible);
      m.text->StartFadeOut();
      m.Step();
      EXPECT_EQ(m.Alpha(), 0) << "gone at once";
      EXPECT_EQ(m.text->textState(), TextState::None);
    }
  }
}

}  // namespace
