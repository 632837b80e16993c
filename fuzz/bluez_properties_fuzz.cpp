// BlueZ's object announcements and property changes, as sd-bus values built without a bus:
// every property the back end follows, with values of its own type and of every other, on
// objects that come, change and go in any order; then every lookup the back end makes.
#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/device/bluez/bluez_objects.h"

namespace {

// Hands out the fuzz input byte by byte as typed values. Past the end Byte returns 0 instead of
// failing, so a builder cut short still finishes: counts drawn from 0 end their loops and choices
// fall to their first case.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool Empty() const { return at >= size; }
  std::uint8_t Byte() { return Empty() ? 0 : data[at++]; }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  std::string Text() {
    // At most 23 characters, and fewer when the input ends first, so a length byte of 200 asks for
    // 200 % 24 = 8. Characters may be of any value, zero bytes included.
    const std::size_t n = Byte() % 24;
    std::string s;
    for (std::size_t i = 0; i < n && !Empty(); ++i) s.push_back(static_cast<char>(Byte()));
    return s;
  }
  template <std::size_t N>
  std::string Pick(const char* const (&known)[N]) {
    // The share of known texts grows with the list: with the 5 paths, bytes 0 to 79 pick one (7
    // gives index 2) and 80 to 255 read a free text; with the 15 names only 240 and above do.
    const std::uint8_t b = Byte();
    return b < N * 16 ? known[b % N] : Text();
  }
};

const char* const kPaths[] = {"/org/bluez/hci0", "/org/bluez/hci0/dev_AA", "/org/bluez/hci0/dev_AA/service000a",
                              "/org/bluez/hci0/dev_AA/service000a/char000b", "/org/bluez/hci1"};
const char* const kInterfaces[] = {game::bluez::kAdapterInterface, game::bluez::kDeviceInterface,
                                   game::bluez::kGattServiceInterface, game::bluez::kGattCharacteristicInterface};
const char* const kNames[] = {"Address",   "Powered", "PowerState",       "Discovering", "Adapter",
                              "Name",      "Connected", "ServicesResolved", "RSSI",      "ManufacturerData",
                              "ServiceData", "UUID",  "Device",           "Service",     "Notifying"};

sdbus::Variant Value(Reader& in) {
  // The recursion through case 8 ends because nested values draw from the same input: once it is
  // used up this byte is 0 and the result is a plain false.
  switch (in.Byte() % 11) {
    case 0: return sdbus::Variant(static_cast<bool>(in.Byte() & 1));
    case 1: return sdbus::Variant(in.Text());
    case 2: return sdbus::Variant(static_cast<std::int16_t>(in.Word()));
    case 3: return sdbus::Variant(in.Word());
    case 4: return sdbus::Variant(static_cast<std::int32_t>(in.Word() << 16 | in.Word()));
    case 5: return sdbus::Variant(static_cast<double>(static_cast<std::int16_t>(in.Word())) / 7);
    // A free text may be no valid object path, in which case the exception passes up through the
    // builders to the fuzz target.
    case 6: return sdbus::Variant(sdbus::ObjectPath(in.Pick(kPaths)));
    case 7: {
      std::vector<std::uint8_t> bytes(in.Byte() % 40);
      for (auto& b : bytes) b = in.Byte();
      return sdbus::Variant(bytes);
    }
    case 8: {
      std::map<std::uint16_t, sdbus::Variant> records;
      for (int n = in.Byte() % 4; n > 0; --n) {
        const std::uint16_t company = in.Word();
        // An odd byte nests a value of any type where an even one gives 0 to 7 filler bytes. A
        // company drawn twice keeps its later record.
        records[company] = in.Byte() % 2 ? Value(in) : sdbus::Variant(std::vector<std::uint8_t>(in.Byte() % 8, 0x5A));
      }
      return sdbus::Variant(records);
    }
    case 9: {
      std::vector<std::string> texts(in.Byte() % 4);
      for (auto& t : texts) t = in.Text();
      return sdbus::Variant(texts);
    }
    default: return sdbus::Variant(std::map<std::string, sdbus::Variant>{{in.Text(), sdbus::Variant(in.Text())}});
  }
}

game::bluez::PropertyMap Properties(Reader& in) {
  game::bluez::PropertyMap props;
  // The right side of an assignment is evaluated first, so a value's bytes come before its name's
  // in the input. A repeated name overwrites, leaving fewer entries than the count drawn.
  for (int n = in.Byte() % 6; n > 0; --n) props[in.Pick(kNames)] = Value(in);
  return props;
}

game::bluez::InterfaceMap Interfaces(Reader& in) {
  game::bluez::InterfaceMap interfaces;
  for (int n = in.Byte() % 3 + 1; n > 0; --n) interfaces[in.Pick(kInterfaces)] = Properties(in);
  return interfaces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  game::bluez::BluezObjects objects;
  try {
    // Ends for any input, since the switch takes at least one byte a pass.
    while (!in.Empty()) {
      switch (in.Byte() % 4) {
        case 0: {
          std::map<std::string, game::bluez::InterfaceMap> managed;
          for (int n = in.Byte() % 4; n > 0; --n) managed[in.Pick(kPaths)] = Interfaces(in);
          objects.Reset(managed);
          break;
        }
        case 1: {
          // Read in a statement of its own because the order in which call arguments are evaluated
          // is unspecified; inlined, the same input could mean different things under different
          // compilers.
          const std::string path = in.Pick(kPaths);
          objects.Add(path, Interfaces(in));
          break;
        }
        case 2: {
          const std::string path = in.Pick(kPaths);
          const std::string interface = in.Pick(kInterfaces);
          game::bluez::PropertyMap changed = Properties(in);
          std::vector<std::string> invalidated;
          for (int n = in.Byte() % 3; n > 0; --n) invalidated.push_back(in.Pick(kNames));
          objects.Change(path, interface, changed, invalidated);
          break;
        }
        default: {
          const std::string path = in.Pick(kPaths);
          objects.Remove(path, {in.Pick(kInterfaces), in.Pick(kInterfaces)});
          break;
        }
      }
    }
  } catch (const sdbus::Error&) {
    // sd-bus itself refused to build a value (an object path that is not one): not our code.
  }
  // Runs even when a refused value ended the loop early, on whatever state the earlier steps left.
  // Results are dropped, as only a crash or sanitizer report counts here.
  for (const std::string& adapter : objects.Adapters())
    for (const std::string& device : objects.DevicesOf(adapter)) {
      if (const auto* o = objects.Find(device); o && o->device) objects.DeviceByAddress(adapter, o->device->address);
      for (const std::string& service : objects.ServicesOf(device)) objects.CharacteristicsOf(service);
      objects.FindCharacteristic(device, "0000fff0-0000-1000-8000-00805f9b34fb", "0000fff1-0000-1000-8000-00805f9b34fb");
    }
  return 0;
}
