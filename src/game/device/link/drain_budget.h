#pragma once
// A per-frame limit on a loop that drains outside input (device records, notifications, bus
// messages): what is over the limit waits for the next frame, so a flooding peer cannot stall
// the frame loop. One line is logged when a flood first hits the limit, not one per frame.
#include <string>

#include "engine/core/log.h"

namespace game {

class DrainBudget {
 public:
  DrainBudget(int perFrame, std::string what) : perFrame_(perFrame), left_(perFrame), what_(std::move(what)) {}

  // Starts one frame's drain.
  void Begin() {
    if (!refused_) flooding_ = false;  // the last drain ran dry: the next flood is news again
    refused_ = false;
    left_ = perFrame_;
  }
  // True while this frame's drain may take one more item.
  bool Take() {
    if (left_ > 0) {
      --left_;
      return true;
    }
    refused_ = true;
    if (!flooding_) {
      flooding_ = true;
      engine::Log(what_ + ": the limit of " + std::to_string(perFrame_) +
                  " in one frame was reached; the rest waits for the next frame");
    }
    return false;
  }
  int perFrame() const { return perFrame_; }

 private:
  int perFrame_;
  int left_;
  std::string what_;
  bool refused_ = false;
  bool flooding_ = false;
};

}  // namespace game
