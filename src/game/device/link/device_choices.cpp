/*
 * Keeps the device entries sorted by rank as they are added, so lookup, the name list and the
 * default choice simply walk from the front.
 */
#include "game/device/link/device_choices.h"

#include <algorithm>

#include "game/device/link/ble_backends.h"

namespace game {

void DeviceChoices::Add(DeviceChoice choice) {
  // Stops at the first strictly lower rank, so equal ranks keep their order: a new 0 among 10, 0,
  // -100 lands just before -100.
  auto at = std::find_if(choices_.begin(), choices_.end(), [&](const DeviceChoice& c) { return c.rank < choice.rank; });
  choices_.insert(at, std::move(choice));
}

void DeviceChoices::AfterInstall(std::function<void(BleBackends&)> step) { afterInstall_.push_back(std::move(step)); }

// The pointer goes into the vector, so it is good only until the next Add; null means an unknown
// name.
const DeviceChoice* DeviceChoices::Find(std::string_view name) const {
  for (const DeviceChoice& c : choices_)
    if (c.name == name) return &c;
  return nullptr;
}

std::string DeviceChoices::Names() const {
  std::string names;
  for (const DeviceChoice& c : choices_) names += (names.empty() ? "" : ", ") + c.name;
  return names;
}

std::string DeviceChoices::DefaultChoice() const {
  for (const DeviceChoice& c : choices_) {
    // Calling an empty std::function would throw.
    if (!c.byDefault) continue;
    std::string choice = c.byDefault();
    if (!choice.empty()) return choice;
  }
  return "none";
}

void DeviceChoices::RunAfterInstall(BleBackends& backends) const {
  for (const auto& step : afterInstall_) step(backends);
}

void RegisterNoDevice(DeviceChoices& choices) {
  DeviceChoice none;
  none.name = "none";
  none.rank = -100;  // the default only when no back end offers itself
  // `none`, or `none:REASON` (a default choice says why there is no device).
  none.install = [](BleBackends& backends, const std::string& argument) {
    backends.UseNone(argument.empty() ? "Bluetooth is switched off (--device none)" : argument);
  };
  // Never empty, so DefaultChoice asks no entry placed after this one.
  none.byDefault = [] { return std::string("none"); };
  choices.Add(std::move(none));
}

}  // namespace game
