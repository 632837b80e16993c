// The calibration page on the shipped scene: the shown numbers, the levels' round trip
// through the store, levels the wrong way round, the live plot and the guided calibration.
#include <gtest/gtest.h>

#include <cstdio>

#include "game/squeeze/quorvel_controller.h"
#include "game/device/virtual/virtual_device_control.h"
#include "game/ui/force_plot.h"
#include "menu_fixture.h"

namespace {

using ui_testing::MenuFixture;
constexpr const char* kBox = "Menu/Calibration/Box/";

std::string P(const char* name) { return std::string(kBox) + name; }

game::QuorvelController& DetectorOf(MenuFixture& f) { return *f.eng->scene().FindObjectOfType<game::QuorvelController>(); }

void WaitConnected(MenuFixture& f) {
  for (int i = 0; i < 600 && f.Get<engine::Text>("Menu/Main/Box/ConnectButton/Label").text != "Connected"; ++i)
    f.Step();
  ASSERT_EQ(f.Get<engine::Text>("Menu/Main/Box/ConnectButton/Label").text, "Connected");
}

TEST(QuorvelMenu, ShownNumbersRoundHalfToEvenAndStayWithinTheScale) {
  const struct {
    float value;
    int shown;
  } cases[] = {{37.5f, 38}, {36.5f, 36}, {12.5f, 12}, {13.5f, 14}, {100.4f, 100}, {-0.6f, 0}, {0.4f, 0}, {250, 100}};
  for (const auto& c : cases) EXPECT_EQ(game::QuorvelMenu::ShownNumber(c.value), c.shown) << c.value;

  MenuFixture f(ui_testing::FreshSettingsPath(), "none", {"Menu/Menu.showOnStart=false"});
  f.Step();
  f.Get<engine::Slider>(P("RelaxedSlider")).SetValue(36.5f);
  EXPECT_EQ(f.Get<engine::Text>(P("RelaxedValue")).text, "36");
  // The detector takes the slider's own value, not the shown number.
  EXPECT_FLOAT_EQ(DetectorOf(f).GetThresholds().first, 36.5f);
}

TEST(QuorvelMenu, LevelsRoundTripThroughRestartsAndVisitsOfThePage) {
  const std::string settings = ui_testing::FreshSettingsPath();
  float squeeze = 0, release = 0;
  for (int run = 0; run < 6; ++run) {
    MenuFixture f(settings, "none", {"Menu/Menu.showOnStart=false"});
    f.Step();
    f.menu().ShowMenu(true);
    f.menu().SwitchToQuorvelMenu();
    f.Step();
    f.Click(P("BackButton"));
    ASSERT_TRUE(f.Object("Menu/Main").ActiveSelf());
    const float s = f.store().GetFloat("squeezeThreshold"), r = f.store().GetFloat("releaseThreshold");
    if (run == 0) {
      // The scene's thresholds stay as they are: the page hands back the levels they come from.
      EXPECT_EQ(s, 35000);
      EXPECT_EQ(r, 30000);
    } else {
      EXPECT_EQ(s, squeeze) << "run " << run;
      EXPECT_EQ(r, release) << "run " << run;
    }
    squeeze = s;
    release = r;
    EXPECT_FLOAT_EQ(f.store().GetFloat("relaxedLevel"), 27500);
    EXPECT_FLOAT_EQ(f.store().GetFloat("clenchedLevel"), 37500);
  }
  std::remove(settings.c_str());

  // A file from before the levels were stored: the levels come from its thresholds.
  const std::string old = ui_testing::FreshSettingsPath();
  {
    engine::SettingsStore store(old);
    store.SetFloat("squeezeThreshold", 38000);
    store.SetFloat("releaseThreshold", 16000);
    ASSERT_TRUE(store.Save());
  }
  {
    MenuFixture f(old, "none", {"Menu/Menu.showOnStart=false"});
    f.Step();
    EXPECT_FLOAT_EQ(DetectorOf(f).relaxedLevel(), 5000);
    EXPECT_FLOAT_EQ(DetectorOf(f).clenchedLevel(), 49000);
  }
  // Stored levels the wrong way round are not taken: the thresholds' levels are.
  {
    engine::SettingsStore store(old);
    store.SetFloat("relaxedLevel", 39000);
    store.SetFloat("clenchedLevel", 12000);
    ASSERT_TRUE(store.Save());
  }
  MenuFixture f(old, "none", {"Menu/Menu.showOnStart=false"});
  f.Step();
  EXPECT_LT(DetectorOf(f).relaxedLevel(), DetectorOf(f).clenchedLevel());
  std::remove(old.c_str());
}

TEST(QuorvelMenu, LevelsTheWrongWayRoundAreNeitherAppliedNorStored) {
  MenuFixture f(ui_testing::FreshSettingsPath(), "none", {"Menu/Menu.showOnStart=false"});
  f.Step();
  auto& relaxed = f.Get<engine::Slider>(P("RelaxedSlider"));
  auto& clenched = f.Get<engine::Slider>(P("ClenchedSlider"));
  auto& message = f.Get<engine::Text>(P("LevelsMessage"));
  auto& detector = DetectorOf(f);
  const float squeeze = detector.squeezeThreshold, release = detector.releaseThreshold;
  EXPECT_EQ(message.text, "");

  clenched.SetValue(20);
  relaxed.SetValue(80);
  EXPECT_EQ(message.text, "The relaxed level must be below the clenched level");
  EXPECT_EQ(detector.squeezeThreshold, squeeze);
  EXPECT_EQ(detector.releaseThreshold, release);
  EXPECT_EQ(f.store().GetFloat("squeezeThreshold"), squeeze);
  f.quorvelMenu().GoBack();  // leaving does not store them either
  EXPECT_EQ(f.store().GetFloat("squeezeThreshold"), squeeze);
  clenched.SetValue(80);  // equal is no better: both thresholds would meet
  EXPECT_NE(message.text, "");

  clenched.SetValue(90);
  EXPECT_EQ(message.text, "");
  // The scene's scale is the sensors' whole range, 0 to 65535.
  EXPECT_FLOAT_EQ(f.store().GetFloat("relaxedLevel"), 0.8f * 65535);
  EXPECT_FLOAT_EQ(f.store().GetFloat("clenchedLevel"), 0.9f * 65535);
  EXPECT_LT(detector.releaseThreshold, detector.squeezeThreshold);
}

TEST(QuorvelMenu, MeasuringTheClenchedLevelMovesOnlyItsSlider) {
  MenuFixture f(ui_testing::FreshSettingsPath(), "sim:noise=off", {"Menu/Menu.showOnStart=false"});
  auto* device = game::BleBackends::Of(*f.eng).virtualDevice();
  device->SetForce(25000, 25000);
  WaitConnected(f);
  f.Step(30);
  const float relaxedBefore = f.Get<engine::Slider>(P("RelaxedSlider")).Value();
  f.quorvelMenu().CalibrateClenched();
  EXPECT_NEAR(f.Get<engine::Slider>(P("ClenchedSlider")).Value(), 25000 / 655.35f, 0.01);
  EXPECT_EQ(f.Get<engine::Slider>(P("RelaxedSlider")).Value(), relaxedBefore);
  EXPECT_EQ(f.eng->ui().selected(), nullptr);
}

// Relaxed at 12000 for the relax phase, then three squeezes to 36000: the guided
// calibration ends in the same hand-over as the sliders; the plot shows the samples and
// marks each squeeze the detector took.
TEST(QuorvelMenu, GuidedCalibrationMeasuresBothLevelsAndThePlotMarksTheSqueezes) {
  MenuFixture f(ui_testing::FreshSettingsPath(), "sim:noise=off", {"Menu/Menu.showOnStart=false"});
  auto* device = game::BleBackends::Of(*f.eng).virtualDevice();
  device->SetForce(12000, 12000);
  WaitConnected(f);
  f.menu().ShowMenu(true);
  f.menu().SwitchToQuorvelMenu();
  f.Step(10);
  f.Click(P("GuidedButton"));
  EXPECT_EQ(f.quorvelMenu().guided(), game::QuorvelMenu::Guided::Relax);
  f.Step(60);
  EXPECT_NE(f.Get<engine::Text>(P("GuidedText")).text.find("Relax"), std::string::npos);
  f.Step(70);
  ASSERT_EQ(f.quorvelMenu().guided(), game::QuorvelMenu::Guided::Squeeze);
  for (int squeeze = 0; squeeze < 3; ++squeeze) {
    device->SetForce(36000, 36000);  // above the scene's squeeze threshold of 35000
    f.Step(20);
    device->SetForce(12000, 12000);
    f.Step(20);
  }
  EXPECT_EQ(f.quorvelMenu().guided(), game::QuorvelMenu::Guided::Idle);
  EXPECT_EQ(f.Get<engine::Text>(P("GuidedText")).text, "Calibrated: relaxed 18 %, clenched 55 %");
  EXPECT_NEAR(f.store().GetFloat("relaxedLevel"), 12000, 1);
  EXPECT_NEAR(f.store().GetFloat("clenchedLevel"), 36000, 1);
  auto& plot = f.Get<game::ForcePlot>(P("Plot"));
  EXPECT_GT(plot.SampleCount(), 100);
  EXPECT_EQ(plot.MarkCount(), 3) << "one mark per squeeze the detector took";
}

TEST(QuorvelMenu, GuidedCalibrationSaysSoWithoutADevice) {
  MenuFixture f(ui_testing::FreshSettingsPath(), "none", {"Menu/Menu.showOnStart=false"});
  f.Step();
  f.menu().ShowMenu(true);
  f.menu().SwitchToQuorvelMenu();
  f.Step();
  f.Click(P("GuidedButton"));
  EXPECT_EQ(f.quorvelMenu().guided(), game::QuorvelMenu::Guided::Idle);
  EXPECT_EQ(f.Get<engine::Text>(P("GuidedText")).text, "No device connected: connect it on the main page first");
}

}  // namespace
