#pragma once
// What the BlueZ back end knows of bluetoothd's objects: one record per object path with the
// properties of the interfaces the game uses. BlueZ announces an object once (GetManagedObjects
// or InterfacesAdded) and afterwards sends only what changed, so every update is merged here.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sdbus {
class Variant;
}

namespace game::bluez {

inline constexpr const char* kService = "org.bluez";
inline constexpr const char* kAdapterInterface = "org.bluez.Adapter1";
inline constexpr const char* kDeviceInterface = "org.bluez.Device1";
inline constexpr const char* kGattServiceInterface = "org.bluez.GattService1";
inline constexpr const char* kGattCharacteristicInterface = "org.bluez.GattCharacteristic1";
inline constexpr const char* kObjectManagerInterface = "org.freedesktop.DBus.ObjectManager";
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

struct AdapterProperties {
  std::string address;
  bool powered = false;
  std::string powerState;  // "on", "off", "off-blocked", ...; empty when bluetoothd does not say
  bool discovering = false;
};

struct DeviceProperties {
  std::string address;
  std::string adapter;  // object path
  std::string name;     // the advertised name; empty when none was received
  bool connected = false;
  bool servicesResolved = false;
  std::optional<int> rssi;  // present while the device is being seen by a discovery
  // Manufacturer data as the advertisement carries it: company id (little-endian), then data.
  std::vector<std::uint8_t> manufacturerData;
};

struct GattServiceProperties {
  std::string uuid;
  std::string device;  // object path
};

struct GattCharacteristicProperties {
  std::string uuid;
  std::string service;  // object path
  bool notifying = false;
};

struct BluezObject {
  std::optional<AdapterProperties> adapter;
  std::optional<DeviceProperties> device;
  std::optional<GattServiceProperties> service;
  std::optional<GattCharacteristicProperties> characteristic;
  bool Empty() const { return !adapter && !device && !service && !characteristic; }
};

using PropertyMap = std::map<std::string, sdbus::Variant>;
using InterfaceMap = std::map<std::string, PropertyMap>;

// Which properties an update touched, for the back end to react to.
struct PropertyChanges {
  bool powered = false;
  bool connected = false;
  bool servicesResolved = false;
  bool advertised = false;  // RSSI, name or advertising data: the device was just heard
};

class BluezObjects {
 public:
  void Clear() { objects_.clear(); }
  // Replaces everything with a GetManagedObjects reply.
  void Reset(const std::map<std::string, InterfaceMap>& managed);
  // InterfacesAdded: the object gains these interfaces with all their properties.
  PropertyChanges Add(const std::string& path, const InterfaceMap& interfaces);
  // InterfacesRemoved. The object goes once it has no interface left that we follow.
  void Remove(const std::string& path, const std::vector<std::string>& interfaces);
  // PropertiesChanged on one interface of one object.
  PropertyChanges Change(const std::string& path, const std::string& interface, const PropertyMap& changed,
                         const std::vector<std::string>& invalidated);

  const BluezObject* Find(const std::string& path) const;
  const std::map<std::string, BluezObject>& all() const { return objects_; }

  // Lookups in path order (BlueZ numbers services and characteristics by handle).
  std::vector<std::string> Adapters() const;
  std::vector<std::string> DevicesOf(const std::string& adapterPath) const;
  std::string DeviceByAddress(const std::string& adapterPath, const std::string& address) const;
  std::vector<std::string> ServicesOf(const std::string& devicePath) const;
  std::vector<std::string> CharacteristicsOf(const std::string& servicePath) const;
  // Ids compared without regard to letter case; empty when not there.
  std::string FindCharacteristic(const std::string& devicePath, const std::string& serviceUuid,
                                 const std::string& characteristicUuid) const;

 private:
  std::map<std::string, BluezObject> objects_;
};

}  // namespace game::bluez
