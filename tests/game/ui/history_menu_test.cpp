// The history page in the shipped scene: opened from the main page, it reads the history
// once, fills its table and plot, and goes back with Escape like the other pages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/render/text.h"
#include "engine/ui/ui_lines.h"
#include "game/analytics/analytics_store.h"
#include "game/analytics/play_history.h"
#include "game/ui/history_menu.h"
#include "menu_fixture.h"

namespace {

namespace fs = std::filesystem;
using ui_testing::MenuFixture;

constexpr const char* kBox = "Menu/History/Box/";

struct HistoryPage : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("chomp-history-page-" + std::to_string(::getpid()));
  std::shared_ptr<game::AnalyticsStore> store;
  MenuFixture f;

  void SetUp() override {
    fs::remove_all(dir);
    std::string error;
    store = game::AnalyticsStore::Open((dir / "analytics.db").string(), error);
    ASSERT_TRUE(store) << error;
    f.Step();  // the menu comes up
    f.menu().SwitchToMainMenu();
  }
  void TearDown() override {
    f.eng.reset();
    store.reset();
    fs::remove_all(dir);
  }
  void AddRun(int score, std::optional<int> squeezes = {}) {
    game::SessionRecord s;
    s.score = score;
    s.stageReached = 2;
    s.secondsPlayed = 40;
    s.squeezes = squeezes;
    if (squeezes) {  // a device run keeps its effort
      s.nearMisses = 1;
      s.medianPeakPercent = 80;
      s.medianHoldSeconds = 0.5;
      s.driftPercent = 2;
      s.fatigueNotices = 0;
    }
    store->EndSession(store->BeginSession(s), s);
  }
  std::string Text(const std::string& path) const { return f.Get<engine::Text>(kBox + path).text; }
  game::HistoryMenu& page() const { return f.Get<game::HistoryMenu>("Menu"); }
};

TEST_F(HistoryPage, OpensFromTheMainPageWithTheRunsNewestFirstAndGoesBackOnEscape) {
  game::InstallHistory(*f.eng, store);
  for (int score : {4, 19, 7}) AddRun(score, score * 3);
  AddRun(11);

  f.Click("Menu/Main/Box/HistoryButton");
  EXPECT_TRUE(f.Shown("Menu/History"));
  EXPECT_FALSE(f.Shown("Menu/Main"));
  EXPECT_TRUE(f.menu().MenuShown());
  EXPECT_EQ(f.Count("page", "name", "HistoryMenu"), 1);
  EXPECT_TRUE(f.Shown(std::string(kBox) + "Content"));
  EXPECT_EQ(Text("Message"), "");
  EXPECT_EQ(Text("Content/Score"), "11\n7\n19\n4");
  EXPECT_EQ(Text("Content/Squeezes"), "\xE2\x80\x93\n21\n57\n12");
  EXPECT_EQ(Text("Content/Stage"), "2\n2\n2\n2");
  EXPECT_EQ(Text("BestScore"), "Best score: 19 (4 runs)");
  EXPECT_EQ(Text("Content/Plot/PlotTop"), "100");
  const auto& lines = f.Get<engine::UiLines>(std::string(kBox) + "Content/Plot");
  EXPECT_EQ(lines.Points(0).size(), 4u);
  EXPECT_EQ(lines.Points(1).size(), 3u);
  const char* dash = "\xE2\x80\x93";
  EXPECT_EQ(Text("Content/NearMisses"), std::string(dash) + "\n1\n1\n1");
  EXPECT_EQ(Text("Content/MedianPeak"), std::string(dash) + "\n80\n80\n80");
  EXPECT_EQ(Text("Content/Hold"), std::string(dash) + "\n0.5\n0.5\n0.5");
  EXPECT_EQ(Text("Content/Drift"), std::string(dash) + "\n+2\n+2\n+2");
  EXPECT_EQ(Text("Content/Notices"), std::string(dash) + "\n0\n0\n0");
  EXPECT_EQ(f.Get<engine::UiLines>(std::string(kBox) + "Content/PeakPlot").Points(0).size(), 3u);
  EXPECT_EQ(Text("Content/PeakPlot/PeakTop"), "100 %");
  for (const char* d : {"FirstDate", "MiddleDate", "LastDate"})
    EXPECT_FALSE(Text(std::string("Content/PeakPlot/") + d).empty()) << d;

  // Read when the page opens, not every frame: a run kept meanwhile shows at the next opening.
  AddRun(50);
  f.Step(5);
  EXPECT_EQ(f.Count("history"), 1);
  EXPECT_EQ(Text("Content/Score"), "11\n7\n19\n4");

  f.Press(engine::Key::Escape);
  f.Step();
  EXPECT_FALSE(f.Shown("Menu/History"));
  EXPECT_TRUE(f.Shown("Menu/Main"));
  EXPECT_TRUE(f.state().paused()) << "back on the main page, still paused";

  f.Click("Menu/Main/Box/HistoryButton");
  EXPECT_EQ(f.Count("history"), 2);
  EXPECT_EQ(Text("Content/Score"), "50\n11\n7\n19\n4");
  EXPECT_EQ(Text("BestScore"), "Best score: 50 (5 runs)");
}

TEST_F(HistoryPage, WithoutAKeptHistoryOrWithoutRunsTheMessageStandsAloneAndTheKeysStillWork) {
  // No history service at all: the shipped default of a run without a per-user folder.
  f.menu().SwitchToHistoryMenu();
  f.Step();
  EXPECT_EQ(Text("Message"), game::HistoryView::kNotKept);
  EXPECT_FALSE(f.Shown(std::string(kBox) + "Content"));
  EXPECT_EQ(Text("BestScore"), "");

  f.Press(engine::Key::Escape);
  f.Step();
  EXPECT_TRUE(f.Shown("Menu/Main"));

  // From the main page by keys alone: Left from Quit selects History, Enter opens it.
  game::InstallHistory(*f.eng, store);
  f.eng->ui().SetSelected(&f.Get<engine::Selectable>("Menu/Main/Box/QuitButton"));
  f.Press(engine::Key::Left);
  f.Press(engine::Key::Return);
  f.Step();
  EXPECT_TRUE(f.Shown("Menu/History"));
  EXPECT_EQ(Text("Message"), game::HistoryView::kEmpty);
  EXPECT_FALSE(f.Shown(std::string(kBox) + "Content"));
  // The arrows find the page's one control, and Enter presses it.
  f.Press(engine::Key::Down);
  f.Press(engine::Key::Return);
  f.Step();
  EXPECT_TRUE(f.Shown("Menu/Main"));
  EXPECT_FALSE(f.Shown("Menu/History"));

  // The menu closing from the history page hides it as it hides the other pages.
  f.menu().SwitchToHistoryMenu();
  f.menu().HideMenu();
  EXPECT_FALSE(f.Shown("Menu/History"));
  EXPECT_FALSE(f.menu().MenuShown());
}

}  // namespace
