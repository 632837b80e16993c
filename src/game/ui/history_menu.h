#pragma once
// The history page: the player's last runs as a table, the score and the squeezes of the
// last runs as a plot, and the best score, read from the history each time the page opens.
// Needs the scene's Menu; the plot needs UiLines and a RectTransform on its object.
#include <vector>

#include "engine/engine.h"
#include "engine/render/text.h"
#include "engine/ui/ui_lines.h"
#include "game/ui/history_view.h"

namespace game {

class Menu;

class HistoryMenu : public engine::Component {
 public:
  engine::Ref<engine::GameObject> page;     // the page the menu shows
  engine::Ref<engine::GameObject> content;  // the table and the plot, hidden when there are no runs
  engine::Ref<engine::Text> message;        // what stands in their place
  engine::Ref<engine::Text> bestScore;
  // One text per column, a line per run; the headers are the scene's.
  engine::Ref<engine::Text> whenColumn;
  engine::Ref<engine::Text> scoreColumn;
  engine::Ref<engine::Text> stageColumn;
  engine::Ref<engine::Text> secondsColumn;
  engine::Ref<engine::Text> squeezesColumn;
  engine::Ref<engine::Text> peakColumn;
  engine::Ref<engine::Text> nearMissesColumn;
  engine::Ref<engine::Text> medianPeakColumn;
  engine::Ref<engine::Text> holdColumn;
  engine::Ref<engine::Text> driftColumn;
  engine::Ref<engine::Text> noticesColumn;
  engine::Ref<engine::UiLines> plot;
  engine::Ref<engine::Text> plotTopText;  // the value at the plot's top edge
  // The median peak of the runs, with the dates of the first, middle and last run under it;
  // a date text is a child of the plot's object, and its anchors' x follow its run.
  engine::Ref<engine::UiLines> peakPlot;
  engine::Ref<engine::Text> peakTopText;
  engine::Ref<engine::Text> firstDate;
  engine::Ref<engine::Text> middleDate;
  engine::Ref<engine::Text> lastDate;
  int tableRows = 8;
  int plotRuns = 30;
  engine::Color scoreColor{1, 0.82f, 0.3f, 1};
  engine::Color squeezeColor{0.35f, 0.75f, 0.95f, 1};
  engine::Color peakColor{0.75f, 0.6f, 1, 1};
  float markSize = 4;  // canvas units each side of a run's point

  void VisitSettings(engine::SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  // Reads the history again and shows it (the page does so each time it opens).
  void Refresh();
  void GoBack();

  const HistoryView& view() const { return view_; }

 private:
  void ShowPlot();
  void ShowPeakPlot();
  // A short stroke at each point, so a single run, or runs between gaps, still show.
  void ShowMarks(engine::UiLines& lines, const std::vector<engine::Vec2>& points, int first, int count) const;

  engine::Ref<Menu> menu_;
  HistoryView view_;
  bool wasShown_ = false;
  int scoreLine_ = -1, squeezeLine_ = -1, marks0_ = -1;
  int peakLine_ = -1, peakMarks0_ = -1;
  int plotCapacity_ = 0;
};

}  // namespace game
