/*
 * Turns D-Bus property maps into typed records and answers lookups over them. Reset and Add create
 * records, Change only updates ones that already exist, and Remove drops them one interface at a
 * time. The first three all go through Apply, which picks the record by interface name and
 * collects in PropertyChanges what the caller may have to react to. Lookups scan the whole map and
 * join device to adapter, service to device and characteristic to service by the stored object
 * paths.
 */
#include "game/device/bluez/bluez_objects.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>

#include "engine/core/text.h"

namespace game::bluez {
namespace {

// bluetoothd is a peer: a property of an unexpected type is ignored rather than trusted.
template <typename T>
bool Read(const sdbus::Variant& value, T& out) {
  // The D-Bus type must match exactly, with no number conversion. On a mismatch the old value
  // stays and the caller raises no change flag.
  if (!value.containsValueOfType<T>()) return false;
  out = value.get<T>();
  return true;
}

// An object path has its own D-Bus type, so reading it straight into a std::string would be
// refused as a mismatch.
bool ReadPath(const sdbus::Variant& value, std::string& out) {
  sdbus::ObjectPath path;
  if (!Read(value, path)) return false;
  out = std::move(path);
  return true;
}

void ApplyAdapter(AdapterProperties& a, const std::string& name, const sdbus::Variant& value,
                  PropertyChanges& changes) {
  if (name == "Address") {
    Read(value, a.address);
  } else if (name == "Powered") {
    // |= does not short-circuit, so the value is stored even when PowerState has already set the
    // flag. The flag means "received", not "different": the same value sent again raises it too.
    changes.powered |= Read(value, a.powered);
  } else if (name == "PowerState") {
    changes.powered |= Read(value, a.powerState);
  } else if (name == "Discovering") {
    Read(value, a.discovering);
  }
}

void ApplyDevice(DeviceProperties& d, const std::string& name, const sdbus::Variant& value,
                 PropertyChanges& changes) {
  if (name == "Address") {
    Read(value, d.address);
  } else if (name == "Adapter") {
    ReadPath(value, d.adapter);
  } else if (name == "Name") {
    changes.advertised |= Read(value, d.name);
  } else if (name == "Connected") {
    changes.connected |= Read(value, d.connected);
  } else if (name == "ServicesResolved") {
    changes.servicesResolved |= Read(value, d.servicesResolved);
  } else if (name == "RSSI") {
    // RSSI travels as a 16-bit integer, so it is read as one before it is widened.
    std::int16_t rssi = 0;
    if (Read(value, rssi)) {
      d.rssi = rssi;
      changes.advertised = true;
    }
  } else if (name == "ManufacturerData") {
    std::map<std::uint16_t, sdbus::Variant> data;
    if (Read(value, data)) {
      // The new map replaces the old bytes, so an empty one leaves no data but still counts as
      // heard.
      d.manufacturerData.clear();
      for (const auto& [company, bytes] : data) {
        std::vector<std::uint8_t> payload;
        // Skipping before the company id is written keeps a half record out of the bytes.
        if (!Read(bytes, payload)) continue;
        // Low byte first: company 0x1234 with payload 01 02 is stored as 34 12 01 02.
        d.manufacturerData.push_back(static_cast<std::uint8_t>(company & 0xFF));
        d.manufacturerData.push_back(static_cast<std::uint8_t>(company >> 8));
        d.manufacturerData.insert(d.manufacturerData.end(), payload.begin(), payload.end());
        break;  // one record is what a phone hands over for record type 255
      }
      changes.advertised = true;
    }
  } else if (name == "ServiceData" || name == "TxPower" || name == "AdvertisingFlags") {
    // These values are not kept; their arrival only shows that the device was heard.
    changes.advertised = true;
  }
}

// Handles properties named as invalid without a new value. Connected and ServicesResolved fall
// back to false and are flagged, so a loss reported this way is noticed. A dropped RSSI does not
// set advertised, because nothing was heard. Other properties keep their last value.
void Invalidate(BluezObject& o, const std::string& interface, const std::string& name, PropertyChanges& changes) {
  if (interface == kDeviceInterface && o.device) {
    if (name == "RSSI") o.device->rssi.reset();
    if (name == "Connected") {
      o.device->connected = false;
      changes.connected = true;
    }
    if (name == "ServicesResolved") {
      o.device->servicesResolved = false;
      changes.servicesResolved = true;
    }
  }
}

PropertyChanges Apply(BluezObject& o, const std::string& interface, const PropertyMap& props) {
  PropertyChanges changes;
  if (interface == kAdapterInterface) {
    // An existing record is merged into, not replaced: properties missing from props keep their
    // earlier values.
    if (!o.adapter) o.adapter.emplace();
    for (const auto& [name, value] : props) ApplyAdapter(*o.adapter, name, value, changes);
  } else if (interface == kDeviceInterface) {
    if (!o.device) o.device.emplace();
    for (const auto& [name, value] : props) ApplyDevice(*o.device, name, value, changes);
  } else if (interface == kGattServiceInterface) {
    if (!o.service) o.service.emplace();
    for (const auto& [name, value] : props) {
      if (name == "UUID") Read(value, o.service->uuid);
      if (name == "Device") ReadPath(value, o.service->device);
    }
  } else if (interface == kGattCharacteristicInterface) {
    if (!o.characteristic) o.characteristic.emplace();
    for (const auto& [name, value] : props) {
      if (name == "UUID") Read(value, o.characteristic->uuid);
      if (name == "Service") ReadPath(value, o.characteristic->service);
      if (name == "Notifying") Read(value, o.characteristic->notifying);
    }
  }
  return changes;
}

// Add and Change drop whatever is not listed here, so an interface newly handled in Apply must be
// added here too.
bool Follows(const std::string& interface) {
  return interface == kAdapterInterface || interface == kDeviceInterface || interface == kGattServiceInterface ||
         interface == kGattCharacteristicInterface;
}

}  // namespace


void BluezObjects::Reset(const std::map<std::string, InterfaceMap>& managed) {
  objects_.clear();
  for (const auto& [path, interfaces] : managed) Add(path, interfaces);
}

PropertyChanges BluezObjects::Add(const std::string& path, const InterfaceMap& interfaces) {
  PropertyChanges all;
  for (const auto& [interface, props] : interfaces) {
    if (!Follows(interface)) continue;
    // objects_[path] creates the entry, so it comes after the Follows check; otherwise objects
    // with only foreign interfaces would leave empty records.
    const PropertyChanges c = Apply(objects_[path], interface, props);
    all.powered |= c.powered;
    all.connected |= c.connected;
    all.servicesResolved |= c.servicesResolved;
    all.advertised |= c.advertised;
  }
  return all;
}

// Only this path is touched. The services of a removed device stay until they are removed under
// their own paths.
void BluezObjects::Remove(const std::string& path, const std::vector<std::string>& interfaces) {
  auto it = objects_.find(path);
  if (it == objects_.end()) return;
  for (const auto& interface : interfaces) {
    if (interface == kAdapterInterface) it->second.adapter.reset();
    if (interface == kDeviceInterface) it->second.device.reset();
    if (interface == kGattServiceInterface) it->second.service.reset();
    if (interface == kGattCharacteristicInterface) it->second.characteristic.reset();
  }
  if (it->second.Empty()) objects_.erase(it);
}

PropertyChanges BluezObjects::Change(const std::string& path, const std::string& interface,
                                     const PropertyMap& changed, const std::vector<std::string>& invalidated) {
  PropertyChanges changes;
  auto it = objects_.find(path);
  // A change for an object never announced: we did not see it appear, so it is not ours to
  // half-know. bluetoothd always announces before it changes.
  if (it == objects_.end() || !Follows(interface)) return changes;
  BluezObject& o = it->second;
  // Apply would create a missing record holding just the changed properties, so an interface not
  // yet added is turned away first.
  const bool known = (interface == kAdapterInterface && o.adapter) || (interface == kDeviceInterface && o.device) ||
                     (interface == kGattServiceInterface && o.service) ||
                     (interface == kGattCharacteristicInterface && o.characteristic);
  if (!known) return changes;
  changes = Apply(o, interface, changed);
  // Runs after the new values, so a name in both lists ends up invalidated.
  for (const auto& name : invalidated) Invalidate(o, interface, name, changes);
  return changes;
}

// The pointer survives additions of other objects, but not the removal of this one, nor Reset or
// Clear.
const BluezObject* BluezObjects::Find(const std::string& path) const {
  auto it = objects_.find(path);
  return it == objects_.end() ? nullptr : &it->second;
}

std::vector<std::string> BluezObjects::Adapters() const {
  std::vector<std::string> out;
  for (const auto& [path, o] : objects_)
    if (o.adapter) out.push_back(path);
  return out;
}

std::vector<std::string> BluezObjects::DevicesOf(const std::string& adapterPath) const {
  std::vector<std::string> out;
  for (const auto& [path, o] : objects_)
    if (o.device && o.device->adapter == adapterPath) out.push_back(path);
  return out;
}

// If several devices match, the first in path order wins; the result is empty when none does.
std::string BluezObjects::DeviceByAddress(const std::string& adapterPath, const std::string& address) const {
  const std::string wanted = engine::ToLowerAscii(address);
  for (const auto& [path, o] : objects_)
    if (o.device && o.device->adapter == adapterPath && engine::ToLowerAscii(o.device->address) == wanted) return path;
  return {};
}

std::vector<std::string> BluezObjects::ServicesOf(const std::string& devicePath) const {
  std::vector<std::string> out;
  for (const auto& [path, o] : objects_)
    if (o.service && o.service->device == devicePath) out.push_back(path);
  return out;
}

std::vector<std::string> BluezObjects::CharacteristicsOf(const std::string& servicePath) const {
  std::vector<std::string> out;
  for (const auto& [path, o] : objects_)
    if (o.characteristic && o.characteristic->service == servicePath) out.push_back(path);
  return out;
}

std::string BluezObjects::FindCharacteristic(const std::string& devicePath, const std::string& serviceUuid,
                                             const std::string& characteristicUuid) const {
  const std::string s = engine::ToLowerAscii(serviceUuid);
  const std::string c = engine::ToLowerAscii(characteristicUuid);
  // A device may have several services with the same UUID. If the first lacks the characteristic,
  // the search goes on to the next.
  for (const auto& servicePath : ServicesOf(devicePath)) {
    if (engine::ToLowerAscii(objects_.at(servicePath).service->uuid) != s) continue;
    for (const auto& charPath : CharacteristicsOf(servicePath))
      if (engine::ToLowerAscii(objects_.at(charPath).characteristic->uuid) == c) return charPath;
  }
  return {};
}

}  // namespace game::bluez
