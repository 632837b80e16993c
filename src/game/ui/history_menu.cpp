/*
 * Fills the history page from the stored runs: a table of text columns, a plot of scores and
 * squeezes, and a plot of median peaks with dates below. Start makes the plots' lines once and
 * keeps the index of each block. Update notices the page opening and calls Refresh, which reads
 * the history, builds view_ from it and hands that to the texts and the two plot methods. Those
 * draw from view_ alone, so it has to be rebuilt before they run.
 */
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
  // A column the scene leaves out is skipped, so a page may show fewer of them.
  if (!column) return;
  std::string text;
  for (const HistoryRow& r : rows) {
    if (!text.empty()) text += '\n';
    // The field is a pointer to a member of HistoryRow, which lets one loop serve every column.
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
  v("nearMissesColumn", nearMissesColumn);
  v("medianPeakColumn", medianPeakColumn);
  v("holdColumn", holdColumn);
  v("driftColumn", driftColumn);
  v("noticesColumn", noticesColumn);
  v("plot", plot);
  v("plotTopText", plotTopText);
  v("peakPlot", peakPlot);
  v("peakTopText", peakTopText);
  v("firstDate", firstDate);
  v("middleDate", middleDate);
  v("lastDate", lastDate);
  v("tableRows", tableRows);
  v("plotRuns", plotRuns);
  v("scoreColor", scoreColor);
  v("squeezeColor", squeezeColor);
  v("peakColor", peakColor);
  v("markSize", markSize);
}

void HistoryMenu::Start() {
  menu_ = Require<Menu>(Where::Scene);
  // Both limits are settled before any line is made, as plotRuns sets how many points and marks
  // the plots have room for.
  tableRows = std::clamp(tableRows, 1, 50);
  plotRuns = std::clamp(plotRuns, 2, 100);
  // Every line the plot can need is made here, so showing the page allocates nothing per frame.
  if (engine::UiLines* l = plot.Get()) {
    // Kept so ShowPlot finds the marks where they were made.
    plotCapacity_ = plotRuns;
    scoreLine_ = l->AddLine(scoreColor, 3, plotCapacity_);
    squeezeLine_ = l->AddLine(squeezeColor, 2, plotCapacity_);
    marks0_ = l->LineCount();
    // Two blocks in a row, score marks first and squeeze marks after them: with 30 runs, 60 lines,
    // the squeeze marks starting 30 after marks0_.
    for (int i = 0; i < 2 * plotCapacity_; ++i) l->AddLine(i < plotCapacity_ ? scoreColor : squeezeColor, 7, 2);
  }
  if (engine::UiLines* l = peakPlot.Get()) {
    peakLine_ = l->AddLine(peakColor, 2, plotRuns);
    peakMarks0_ = l->LineCount();
    for (int i = 0; i < plotRuns; ++i) l->AddLine(peakColor, 7, 2);
  }
}

// Refreshes only on the change from hidden to shown, so the history is not read each frame. An
// Update has to see the page hidden before its next opening counts.
void HistoryMenu::Update() {
  const bool shown = page && page->ActiveInHierarchy();
  if (shown && !wasShown_) Refresh();
  wasShown_ = shown;
}

void HistoryMenu::Refresh() {
  // One read serves both the table and the plots, so it asks for the larger number: 8 rows and 30
  // plotted runs read 30.
  const HistoryExcerpt history = HistoryOf(engine()).ReadRecent(std::max(tableRows, plotRuns));
  // A failed read is only logged; the view is still built from whatever the excerpt holds.
  if (!history.error.empty()) engine::Log("History: cannot read the runs: " + history.error);
  view_ = BuildHistoryView(history, tableRows, plotRuns);

  // An empty message is the view's sign that there are runs to show; otherwise the message stands
  // in for the content and the top values are blanked.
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
  FillColumn(nearMissesColumn, view_.rows, &HistoryRow::nearMisses);
  FillColumn(medianPeakColumn, view_.rows, &HistoryRow::medianPeak);
  FillColumn(holdColumn, view_.rows, &HistoryRow::hold);
  FillColumn(driftColumn, view_.rows, &HistoryRow::drift);
  FillColumn(noticesColumn, view_.rows, &HistoryRow::notices);
  if (plotTopText) plotTopText->text = any ? std::to_string(view_.plotTop) : "";
  if (peakTopText) peakTopText->text = any ? std::to_string(view_.peakTop) + " %" : "";
  ShowPlot();
  ShowPeakPlot();

  // The table's scores joined by commas for the trace, such as 12,7,30.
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
  // The index is still -1 if Start has not made the lines, and there is nothing to set.
  if (!l || scoreLine_ < 0) return;
  l->SetPoints(scoreLine_, view_.scorePoints);
  l->SetPoints(squeezeLine_, view_.squeezePoints);
  // The offsets must match the two blocks laid out in Start, or one series would move the other's
  // marks.
  ShowMarks(*l, view_.scorePoints, marks0_, plotCapacity_);
  ShowMarks(*l, view_.squeezePoints, marks0_ + plotCapacity_, plotCapacity_);
}

// The caller passes the block's full length as count, not the number of points, so marks left over
// from a longer history are hidden.
void HistoryMenu::ShowMarks(engine::UiLines& l, const std::vector<engine::Vec2>& points, int first, int count) const {
  const auto* rt = l.GetComponent<engine::RectTransform>();
  // Points are shares of the plot while markSize is in canvas units, so it is divided by the
  // width: 4 units on a plot 400 wide give 0.01 to each side. The lower bound of 1 keeps a plot
  // without width from dividing by zero.
  const float width = rt ? std::max(1.0f, rt->Rect().size.x) : 400.0f;
  const float dx = markSize / width;
  for (int i = 0; i < count; ++i) {
    const bool used = i < static_cast<int>(points.size());
    l.SetVisible(first + i, used);
    if (!used) continue;
    const engine::Vec2 p = points[static_cast<std::size_t>(i)];
    const engine::Vec2 mark[2] = {{p.x - dx, p.y}, {p.x + dx, p.y}};
    l.SetPoints(first + i, mark);
  }
}

void HistoryMenu::ShowPeakPlot() {
  if (engine::UiLines* l = peakPlot.Get(); l && peakLine_ >= 0) {
    l->SetPoints(peakLine_, view_.peakPoints);
    ShowMarks(*l, view_.peakPoints, peakMarks0_, plotRuns);
  }
  // The first run's date on the left, the last one's on the right, the middle one's between.
  engine::Ref<engine::Text>* texts[3] = {&firstDate, &middleDate, &lastDate};
  const std::size_t n = view_.dates.size();
  for (std::size_t i = 0; i < 3; ++i) {
    engine::Text* t = texts[i]->Get();
    if (!t) continue;
    // With no dates n - 1 wraps around to a huge index, but shown is false then and the index is
    // not used.
    const std::size_t at = i == 0 ? 0 : i == 2 ? n - 1 : 1;
    // One date fills only the left text, two fill left and right, and three fill all, with index 1
    // in the middle. This keeps a single run's date from appearing twice.
    const bool shown = n > 0 && (i == 0 || (i == 2 && n > 1) || (i == 1 && n > 2));
    t->text = shown ? view_.dates[at].text : "";
    // Both anchors get the same x, so the text follows its run without being stretched. A text
    // with no date keeps its place and is just emptied.
    if (auto* rt = shown ? t->GetComponent<engine::RectTransform>() : nullptr)
      rt->anchorMin.x = rt->anchorMax.x = view_.dates[at].x;
  }
}

// Only asks the menu to switch; wasShown_ is left to Update, which sees for itself when the page
// has gone.
void HistoryMenu::GoBack() { menu_->SwitchMenu(MenuType::MainMenu); }

}  // namespace game
