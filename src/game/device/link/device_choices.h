#pragma once
// The `--device` entries of the back ends this build has. Each back end's folder registers its
// own entry (its Register...Device function); which folders there are is the build's choice
// (CMake adds BlueZ only on Linux), and app/device_choice.cpp reads the result. No game code
// asks which platform it was built for.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class BleBackends;

struct DeviceChoice {
  // As --device names it; the text after a ':' is the entry's argument.
  std::string name;
  // Installs the back end into `backends`. Throws engine::InvalidOperationError with a clear
  // text for an argument it cannot use or a platform that is not there.
  std::function<void(BleBackends& backends, const std::string& argument)> install;
  // The whole choice ("bluez", "none:REASON") this entry makes when --device is not given, or
  // empty when it is not the default here. Entries are asked from the highest rank down.
  std::function<std::string()> byDefault;
  int rank = 0;
};

class DeviceChoices {
 public:
  void Add(DeviceChoice choice);
  // Runs after any entry installed its back end (a virtual device recognising its library).
  void AfterInstall(std::function<void(BleBackends&)> step);

  const DeviceChoice* Find(std::string_view name) const;
  // The known names, by rank, for error texts ("bridge, bluez, sim, none").
  std::string Names() const;
  // The choice of the highest-ranked entry that offers one; "none" when none does.
  std::string DefaultChoice() const;
  void RunAfterInstall(BleBackends& backends) const;

 private:
  std::vector<DeviceChoice> choices_;  // highest rank first, then in order of registration
  std::vector<std::function<void(BleBackends&)>> afterInstall_;
};

// The `--device none[:REASON]` entry, the default of last resort.
void RegisterNoDevice(DeviceChoices& choices);

// Every entry of this build; defined by the build (see CMakeLists.txt), one call per back end.
void RegisterDeviceBackends(DeviceChoices& choices);

}  // namespace game
