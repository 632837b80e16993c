#pragma once
// Whether this machine has a Bluetooth adapter that BlueZ offers, asked once at start-up to
// choose the default back end. It waits for the bus (a few seconds at most), so it is never
// called inside a frame.
#include <string>

namespace game {

struct BluezProbe {
  bool adapterPresent = false;
  // Why not, in plain words ("No Bluetooth adapter found", ...); empty when present.
  std::string reason;
};

BluezProbe ProbeBluezAdapter(double timeoutSeconds = 2.0);

}  // namespace game
