// A bridge library that answers every call but lies about the length of the commands it
// recorded: it claims more bytes than the caller's buffer holds. Tests load it by path.
#include <cstdint>
#include <cstring>

#define LYING_EXPORT extern "C" __attribute__((visibility("default")))

LYING_EXPORT void StartDeviceScan() {}
LYING_EXPORT std::int32_t PollDevice(void*, std::int32_t) { return 2; }
LYING_EXPORT void StopDeviceScan() {}
LYING_EXPORT void ScanServices(const char16_t*) {}
LYING_EXPORT std::int32_t PollService(void*, std::int32_t) { return 2; }
LYING_EXPORT void ScanCharacteristics(const char16_t*, const char16_t*) {}
LYING_EXPORT std::int32_t PollCharacteristic(void*, std::int32_t) { return 2; }
LYING_EXPORT std::int32_t SubscribeCharacteristic(const char16_t*, const char16_t*, const char16_t*, std::int32_t) {
  return 0;
}
LYING_EXPORT std::int32_t PollData(void*, std::int32_t) { return 0; }
LYING_EXPORT std::int32_t SendData(const void*, std::int32_t) { return 0; }
LYING_EXPORT void Quit() {}

LYING_EXPORT void VirtualQuorvelSetForce(std::int32_t, std::int32_t) {}
LYING_EXPORT std::int32_t VirtualQuorvelCommandCount() { return 3; }
// Command 1 is honest; 0 claims far more than fits, 2 one byte more.
LYING_EXPORT std::int32_t VirtualQuorvelCommandAt(std::int32_t index, std::uint8_t* bytes, std::int32_t capacity,
                                                  double* time) {
  static const std::uint8_t honest[6] = {1, 2, 3, 4, 5, 6};
  if (time) *time = index;
  if (index == 1) {
    std::memcpy(bytes, honest, sizeof honest);
    return sizeof honest;
  }
  std::memset(bytes, 0x09, static_cast<std::size_t>(capacity));
  return index == 0 ? 1 << 20 : capacity + 1;
}
