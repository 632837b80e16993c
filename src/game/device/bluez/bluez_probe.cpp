/*
 * Puts two blocking questions to the system bus, whether bluetoothd is running and which objects
 * it has, and turns the answers into a yes or a printable reason. The second is sent only after a
 * yes to the first, and an sdbus error at any step becomes the reason instead of reaching the
 * caller.
 */
#include "game/device/bluez/bluez_probe.h"

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <map>

#include "game/device/bluez/bluez_objects.h"

namespace game {

BluezProbe ProbeBluezAdapter(double timeoutSeconds) {
  // sdbus counts in microseconds: 2.0 becomes 2000000. The limit applies to each of the two calls
  // separately, so together they can take twice as long.
  const auto timeout = static_cast<std::uint64_t>(timeoutSeconds * 1e6);
  BluezProbe probe;
  try {
    auto bus = sdbus::createSystemBusConnection();
    // Asking the bus first keeps it from starting bluetoothd for us, and from waiting on it.
    auto driver = sdbus::createProxy(*bus, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    auto owned = driver->createMethodCall("org.freedesktop.DBus", "NameHasOwner");
    owned << std::string(bluez::kService);
    bool running = false;
    auto ownedReply = driver->callMethod(owned, timeout);
    ownedReply >> running;
    if (!running) {
      probe.reason = "The Bluetooth service is not running (bluetoothd)";
      return probe;
    }
    auto root = sdbus::createProxy(*bus, bluez::kService, "/");
    auto call = root->createMethodCall(bluez::kObjectManagerInterface, "GetManagedObjects");
    std::map<sdbus::ObjectPath, std::map<std::string, std::map<std::string, sdbus::Variant>>> objects;
    auto reply = root->callMethod(call, timeout);
    reply >> objects;
    // One adapter on any path is enough, and whether it is powered is not looked at.
    for (const auto& [path, interfaces] : objects)
      if (interfaces.count(bluez::kAdapterInterface)) probe.adapterPresent = true;
    if (!probe.adapterPresent) probe.reason = "No Bluetooth adapter found";
  } catch (const sdbus::Error& e) {
    probe.reason = "Bluetooth is not available (no system bus: " + e.getMessage() + ")";
  }
  return probe;
}

}  // namespace game
