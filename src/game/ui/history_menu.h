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
  engine::Ref<engine::UiLines> plot;
  engine::Ref<engine::Text> plotTopText;  // the value at the plot's top edge
  int tableRows = 8;
  int plotRuns = 30;
  engine::Color scoreColor{1, 0.82f, 0.3f, 1};
  engine::Color squeezeColor{0.35f, 0.75f, 0.95f, 1};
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

  engine::Ref<Menu> menu_;
  HistoryView view_;
  bool wasShown_ = false;
  int scoreLine_ = -1, squeezeLine_ = -1, marks0_ = -1;
  int plotCapacity_ = 0;
};

}  // namespace game
