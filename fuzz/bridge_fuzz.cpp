// A hostile bridge library driving the real link: every poll returns a status and a record
// taken from the input (any status value, any record bytes, texts without their NUL, any
// notification size), through the scan, the discovery, the subscription and the writes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/platform/null_platform.h"
#include "game/device/bridge/bridge_backend.h"
#include "game/device/link/ble_backends.h"
#include "game/device/link/bluetooth_adapter.h"
#include "game/device/quorvel/quorvel_ids.h"

namespace {

// The input, read as the bridge's answers; once it runs out every poll says "finished".
struct Script {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  bool Empty() const { return at >= size; }
  std::uint8_t Byte() { return Empty() ? 0 : data[at++]; }
  std::int32_t Status() {
    if (Empty()) return 2;
    const std::uint8_t b = Byte();
    // Mostly the three statuses the bridge defines, sometimes any 32-bit value.
    if (b < 250) return b % 3;
    std::int32_t any = 0;
    for (int i = 0; i < 4; ++i) any = static_cast<std::int32_t>(static_cast<std::uint32_t>(any) << 8 | Byte());
    return any;
  }
  // Either a record as a sane bridge fills it (`sane` is called) or raw bytes from the input.
  template <typename Record, typename Sane>
  void Fill(Record* r, Sane sane) {
    if (Byte() % 2 == 0) {
      *r = Record{};
      sane(*r);
      return;
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(r);
    std::memset(bytes, Byte(), sizeof(Record));
    const std::size_t n = std::min(sizeof(Record), size - std::min(size, at));
    std::memcpy(bytes, data + at, n);
    at += n;
  }
};
Script script;

std::u16string Id(std::string_view plain) { return game::ToUtf16(game::quorvel_ids::Braced(plain)); }

void Nothing() {}
std::int32_t PollDevice(game::DeviceRecord* r, std::int32_t) {
  const std::int32_t status = script.Status();
  script.Fill(r, [](game::DeviceRecord& d) {
    game::CopyUtf8ToUtf16(d.id, "quorvel");
    game::CopyUtf8ToUtf16(d.name, "Quorvel2");
  });
  return status;
}
void ScanServices(const char16_t*) {}
std::int32_t PollService(game::ServiceRecord* r, std::int32_t) {
  const std::int32_t status = script.Status();
  const bool data = script.Byte() % 2;
  script.Fill(r, [data](game::ServiceRecord& s) {
    game::CopyUtf16(s.uuid, Id(data ? game::quorvel_ids::kDataService : game::quorvel_ids::kInfoService));
  });
  return status;
}
void ScanCharacteristics(const char16_t*, const char16_t*) {}
std::int32_t PollCharacteristic(game::CharacteristicRecord* r, std::int32_t) {
  const std::int32_t status = script.Status();
  const bool data = script.Byte() % 2;
  script.Fill(r, [data](game::CharacteristicRecord& c) {
    game::CopyUtf16(c.uuid,
                    Id(data ? game::quorvel_ids::kDataCharacteristic : game::quorvel_ids::kCommandCharacteristic));
  });
  return status;
}
std::int32_t Subscribe(const char16_t*, const char16_t*, const char16_t*, std::int32_t) {
  return script.Status();
}
std::int32_t PollData(game::DataRecord* r, std::int32_t) {
  const std::int32_t status = script.Status();
  script.Fill(r, [](game::DataRecord& d) {
    d.size = static_cast<std::int16_t>(script.Byte() % 41);
    for (int i = 0; i < d.size; ++i) d.payload[i] = script.Byte();
  });
  return status;
}
std::int32_t SendData(const game::DataRecord*, std::int32_t) { return script.Status(); }

game::WinBleBridgeFunctions Functions() {
  return {Nothing,  PollDevice,     Nothing,  ScanServices, PollService, ScanCharacteristics, PollCharacteristic,
          Subscribe, PollData,      SendData, Nothing};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    engine::SetLogToStderr(false);
    return true;
  }();
  (void)quiet;
  script = Script{data, size, 0};
  engine::EngineConfig config;
  config.fixedFrameLength = 1.0 / 60.0;
  engine::Engine eng(config, std::make_unique<engine::NullPlatform>(), std::make_shared<engine::Registry>());
  auto backends = std::make_shared<game::BleBackends>(eng);
  backends->Use(std::make_unique<game::BridgeBackend>(std::make_unique<game::WinBleBridge>(Functions())));
  game::BleBackends::Install(eng, backends);
  auto& link = eng.scene().CreateObject("Link").AddComponent<game::BluetoothAdapter>();
  eng.Frame(0);

  const std::string dataService(game::quorvel_ids::kDataService);
  const std::string dataCharacteristic(game::quorvel_ids::kDataCharacteristic);
  link.Initialize("Quorvel2", {{dataService, {dataCharacteristic}}});
  for (int i = 0; i < 300 && link.IsInitializing() && !script.Empty(); ++i) eng.Frame(0);
  if (!link.IsInitialized()) return 0;
  link.SubscribeToCharacteristic(dataService, dataCharacteristic, [](const std::uint8_t*, std::int32_t length) {
    if (length != 20) throw engine::InvalidOperationError("Expected 20 bytes of data but received " +
                                                          std::to_string(length));
  });
  const std::uint8_t command[6] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 60 && !script.Empty(); ++i) {
    eng.Frame(0);
    if (i % 10 == 0 && link.IsInitialized()) {
      try {
        link.WriteToCharacteristic(dataService, dataCharacteristic, command, false);
      } catch (const engine::InvalidOperationError&) {
        // The bridge refused the write: the fixed text is the answer.
      }
    }
  }
  return 0;
}
