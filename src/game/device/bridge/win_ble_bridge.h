#pragma once
// Binding to the Windows BLE bridge library (BleWinrtDll.dll): its exported functions and the
// fixed-size records they read and fill. Any library exporting the same functions with the
// same records can stand in (the virtual device's library does).
//
// Texts are UTF-16, NUL-terminated inside their arrays; booleans are 32 bits wide.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace game {

class SharedLibrary;

// Result of the three discovery polls.
enum class PollStatus : std::int32_t {
  PROCESSING = 0,  // nothing new yet
  AVAILABLE = 1,   // a record was delivered
  FINISHED = 2,    // the scan is over
};

// Packed as the library lays them out, but each record starts on an even address so that its
// UTF-16 fields (all at even offsets) are aligned wherever a record is placed.
#pragma pack(push, 1)
struct alignas(2) DeviceRecord {
  char16_t id[100];
  std::uint8_t connectable;         // set by the bridge; the link reads none of the flags
  std::uint8_t connectableUpdated;
  char16_t name[50];
  std::uint8_t nameUpdated;
  std::uint8_t pad;
};

struct alignas(2) ServiceRecord {
  char16_t uuid[100];
};

struct alignas(2) CharacteristicRecord {
  char16_t uuid[100];
  char16_t description[100];
};

// Used both for received notifications and for writes.
struct alignas(2) DataRecord {
  std::uint8_t payload[512];  // only the first `size` bytes are meaningful
  std::int16_t size;
  char16_t deviceId[256];
  char16_t serviceUuid[256];
  char16_t characteristicUuid[256];
};
#pragma pack(pop)

static_assert(sizeof(DeviceRecord) == 304 && alignof(DeviceRecord) == 2);
static_assert(offsetof(DeviceRecord, id) == 0);
static_assert(offsetof(DeviceRecord, connectable) == 200);
static_assert(offsetof(DeviceRecord, connectableUpdated) == 201);
static_assert(offsetof(DeviceRecord, name) == 202);
static_assert(offsetof(DeviceRecord, nameUpdated) == 302);
static_assert(offsetof(DeviceRecord, pad) == 303);
static_assert(sizeof(ServiceRecord) == 200);
static_assert(sizeof(CharacteristicRecord) == 400);
static_assert(offsetof(CharacteristicRecord, description) == 200);
static_assert(sizeof(DataRecord) == 2050);
static_assert(offsetof(DataRecord, size) == 512);
static_assert(offsetof(DataRecord, deviceId) == 514);
static_assert(offsetof(DataRecord, serviceUuid) == 1026);
static_assert(offsetof(DataRecord, characteristicUuid) == 1538);

constexpr std::size_t kMaxPayload = sizeof(DataRecord::payload);

// The exports, by their names in the library.
struct WinBleBridgeFunctions {
  void (*StartDeviceScan)() = nullptr;
  std::int32_t (*PollDevice)(DeviceRecord* record, std::int32_t block) = nullptr;
  void (*StopDeviceScan)() = nullptr;
  void (*ScanServices)(const char16_t* deviceId) = nullptr;
  std::int32_t (*PollService)(ServiceRecord* record, std::int32_t block) = nullptr;
  void (*ScanCharacteristics)(const char16_t* deviceId, const char16_t* serviceId) = nullptr;
  std::int32_t (*PollCharacteristic)(CharacteristicRecord* record, std::int32_t block) = nullptr;
  std::int32_t (*SubscribeCharacteristic)(const char16_t* deviceId, const char16_t* serviceId,
                                          const char16_t* characteristicId, std::int32_t block) = nullptr;
  std::int32_t (*PollData)(DataRecord* record, std::int32_t block) = nullptr;
  std::int32_t (*SendData)(const DataRecord* record, std::int32_t block) = nullptr;
  void (*Quit)() = nullptr;
};

// The bridge the link polls. Every call passes its arguments through unchanged.
class WinBleBridge {
 public:
  // The library's name on Windows, found beside the program.
  static constexpr const char* kDefaultLibrary = "BleWinrtDll.dll";

  // Loads the library at `path` and looks up every export; null with `error` set if the
  // library cannot be loaded or lacks one of them.
  static std::unique_ptr<WinBleBridge> Load(const std::string& path, std::string& error);
  // A bridge over functions already at hand (tests).
  explicit WinBleBridge(const WinBleBridgeFunctions& functions);
  ~WinBleBridge();
  WinBleBridge(const WinBleBridge&) = delete;
  WinBleBridge& operator=(const WinBleBridge&) = delete;

  // Where it was loaded from (empty for a bridge over given functions).
  const std::string& path() const { return path_; }
  // An export beyond the bridge's own, or null (the virtual device's controls).
  void* FindExtra(const char* name) const;

  void StartDeviceScan() { fns_.StartDeviceScan(); }
  PollStatus PollDevice(DeviceRecord& record, bool block) {
    return ToStatus(fns_.PollDevice(&record, block ? 1 : 0));
  }
  void StopDeviceScan() { fns_.StopDeviceScan(); }
  void ScanServices(const char16_t* deviceId) { fns_.ScanServices(deviceId); }
  PollStatus PollService(ServiceRecord& record, bool block) {
    return ToStatus(fns_.PollService(&record, block ? 1 : 0));
  }
  void ScanCharacteristics(const char16_t* deviceId, const char16_t* serviceId) {
    fns_.ScanCharacteristics(deviceId, serviceId);
  }
  PollStatus PollCharacteristic(CharacteristicRecord& record, bool block) {
    return ToStatus(fns_.PollCharacteristic(&record, block ? 1 : 0));
  }
  bool SubscribeCharacteristic(const char16_t* deviceId, const char16_t* serviceId,
                               const char16_t* characteristicId, bool block) {
    return fns_.SubscribeCharacteristic(deviceId, serviceId, characteristicId, block ? 1 : 0) != 0;
  }
  bool PollData(DataRecord& record, bool block) { return fns_.PollData(&record, block ? 1 : 0) != 0; }
  bool SendData(const DataRecord& record, bool block) { return fns_.SendData(&record, block ? 1 : 0) != 0; }
  void Quit() { fns_.Quit(); }

 private:
  // A value outside the three known ones reads as PROCESSING: wait and poll again.
  static PollStatus ToStatus(std::int32_t v) {
    return v == 1 ? PollStatus::AVAILABLE : v == 2 ? PollStatus::FINISHED : PollStatus::PROCESSING;
  }
  std::unique_ptr<SharedLibrary> library_;
  WinBleBridgeFunctions fns_;
  std::string path_;
};

// UTF-8 <-> UTF-16 for the records' texts. Reading stops at the first NUL or at the end of the
// array, whichever comes first, so an unterminated field never reads past its record.
std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(const char16_t* text, std::size_t maxUnits);
template <std::size_t N>
std::string FromUtf16(const char16_t (&field)[N]) {
  return FromUtf16(field, N);
}
// Copies `text` into a fixed field, cut to leave room for the NUL; the rest is zeroed.
void CopyUtf16(char16_t* field, std::size_t units, std::u16string_view text);
template <std::size_t N>
void CopyUtf16(char16_t (&field)[N], std::u16string_view text) {
  CopyUtf16(field, N, text);
}
// The same from UTF-8, converting on the way (no allocation).
void CopyUtf8ToUtf16(char16_t* field, std::size_t units, std::string_view utf8);
template <std::size_t N>
void CopyUtf8ToUtf16(char16_t (&field)[N], std::string_view utf8) {
  CopyUtf8ToUtf16(field, N, utf8);
}

}  // namespace game
