#include "game/ui/history_menu.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"
#include "game/analytics/play_history.h"
#include "game/ui/menu.h"

namespace game {

namespace {

// The lines of one column, top to bottom.
template <class Field>
void FillColumn(engine::Ref<engine::Text>& column, const std::vector<HistoryRow>& rows, Field field) {
  if (!column) return;
  std::string text;
  for (const HistoryRow& r : rows) {
    if (!text.empty()) text += '\n';
    text += r.*field;
  }
  column->text = std::move(text);
}

}  // namespace

void HistoryMenu::VisitSettings(engine::SettingsVisitor& v) {
  v("page", page);
  v("content", content);
  v("message", message);
  v("bestScore", bestScore);
  v("whenColumn", whenColumn);
  v("scoreColumn", scoreColumn);
  v("stageColumn", stageColumn);
  v("secondsColumn", secondsColumn);
  v("squeezesColumn", squeezesColumn);
  v("peakColumn", peakColumn);
  v("plot", plot);
  v("plotTopText", plotTopText);
  v("tableRows", tableRows);
  v("plotRuns", plotRuns);
  v("scoreColor", scoreColor);
  v("squeezeColor", squeezeColor);
  v("markSize", markSize);
}

void HistoryMenu::Start() {
  menu_ = Require<Menu>(Where::Scene);
  tableRows = std::clamp(tableRows, 1, 50);
  plotRuns = std::clamp(plotRuns, 2, 100);
  // Every line the plot can need is made here, so showing the page allocates nothing per frame.
  if (engine::UiLines* l = plot.Get()) {
    plotCapacity_ = plotRuns;
    scoreLine_ = l->AddLine(scoreColor, 3, plotCapacity_);
    squeezeLine_ = l->AddLine(squeezeColor, 2, plotCapacity_);
    marks0_ = l->LineCount();
    for (int i = 0; i < 2 * plotCapacity_; ++i) l->AddLine(i < plotCapacity_ ? scoreColor : squeezeColor, 7, 2);
  }
}

void HistoryMenu::Update() {
  const bool shown = page && page->ActiveInHierarchy();
  if (shown && !wasShown_) Refresh();
  wasShown_ = shown;
}

void HistoryMenu::Refresh() {
  const HistoryExcerpt history = HistoryOf(engine()).ReadRecent(std::max(tableRows, plotRuns));
  if (!history.error.empty()) engine::Log("History: cannot read the runs: " + history.error);
  view_ = BuildHistoryView(history, tableRows, plotRuns);

  const bool any = view_.message.empty();
  if (content) content->SetActive(any);
  if (message) message->text = view_.message;
  if (bestScore) bestScore->text = view_.best;
  FillColumn(whenColumn, view_.rows, &HistoryRow::when);
  FillColumn(scoreColumn, view_.rows, &HistoryRow::score);
  FillColumn(stageColumn, view_.rows, &HistoryRow::stage);
  FillColumn(secondsColumn, view_.rows, &HistoryRow::seconds);
  FillColumn(squeezesColumn, view_.rows, &HistoryRow::squeezes);
  FillColumn(peakColumn, view_.rows, &HistoryRow::peak);
  if (plotTopText) plotTopText->text = any ? std::to_string(view_.plotTop) : "";
  ShowPlot();

  std::string scores;
  for (const HistoryRow& r : view_.rows) scores += (scores.empty() ? "" : ",") + r.score;
  engine().Trace("history", {{"kept", history.kept},
                             {"runs", static_cast<int>(view_.rows.size())},
                             {"finishedRuns", history.finishedRuns},
                             {"best", history.bestScore},
                             {"scores", scores},
                             {"plotted", view_.plotted},
                             {"message", view_.message}});
}

void HistoryMenu::ShowPlot() {
  engine::UiLines* l = plot.Get();
  if (!l || scoreLine_ < 0) return;
  l->SetPoints(scoreLine_, view_.scorePoints);
  l->SetPoints(squeezeLine_, view_.squeezePoints);
  // A mark at each run, so a single run, or runs between gaps, still show.
  const auto* rt = l->GetComponent<engine::RectTransform>();
  const float width = rt ? std::max(1.0f, rt->Rect().size.x) : 400.0f;
  const float dx = markSize / width;
  auto marks = [&](const std::vector<engine::Vec2>& points, int first) {
    for (int i = 0; i < plotCapacity_; ++i) {
      const bool used = i < static_cast<int>(points.size());
      l->SetVisible(first + i, used);
      if (!used) continue;
      const engine::Vec2 p = points[static_cast<std::size_t>(i)];
      const engine::Vec2 mark[2] = {{p.x - dx, p.y}, {p.x + dx, p.y}};
      l->SetPoints(first + i, mark);
    }
  };
  marks(view_.scorePoints, marks0_);
  marks(view_.squeezePoints, marks0_ + plotCapacity_);
}

void HistoryMenu::GoBack() { menu_->SwitchMenu(MenuType::MainMenu); }

}  // namespace game
