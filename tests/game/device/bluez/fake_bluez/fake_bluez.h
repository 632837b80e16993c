#pragma once
// A private D-Bus bus with the fake bluetoothd (fake_bluez.py) on it, for tests and benchmarks.
//
// The constructor starts `dbus-daemon --session --fork`, points DBUS_SYSTEM_BUS_ADDRESS at it,
// starts the fake and waits (with a time limit) until it owns org.bluez. The destructor ends
// both. Kill and Restart take the fake away and bring a fresh one, as bluetoothd crashing
// and being started again. The fake also ends the daemon when this process dies (it gets SIGTERM then), so a
// crashed test leaves nothing running.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <sdbus-c++/sdbus-c++.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace chomp_test {

inline constexpr const char* kQuorvelInfoService = "d973f2ed-b19e-11e2-9e96-0800200c9a66";
inline constexpr const char* kQuorvelCommandCharacteristic = "d973f2f4-b19e-11e2-9e96-0800200c9a66";
inline constexpr const char* kQuorvelDataService = "d973f2e5-b19e-11e2-9e96-0800200c9a66";
inline constexpr const char* kQuorvelDataCharacteristic = "d973f2e6-b19e-11e2-9e96-0800200c9a66";

// The squeeze device as the fake models it: its two services and the streaming profile.
inline nlohmann::json QuorvelDevice(const std::string& address, const std::string& name, double rate = 100) {
  return {{"address", address},
          {"name", name},
          {"profile", "quorvel"},
          {"rate", rate},
          {"services",
           {{{"uuid", kQuorvelInfoService},
             {"characteristics", {{{"uuid", kQuorvelCommandCharacteristic},
                                   {"flags", {"read", "write", "write-without-response"}}}}}},
            {{"uuid", kQuorvelDataService},
             {"characteristics", {{{"uuid", kQuorvelDataCharacteristic}, {"flags", {"notify"}}}}}}}}};
}

// A device that advertises something else, with a service of its own.
inline nlohmann::json DecoyDevice(const std::string& address, const std::string& name) {
  return {{"address", address},
          {"name", name},
          {"services",
           {{{"uuid", "0000180f-0000-1000-8000-00805f9b34fb"},
             {"characteristics", {"00002a19-0000-1000-8000-00805f9b34fb"}}}}}};
}

class FakeBluez {
 public:
  // `withBluetoothd` false: only the bus, as on a machine where bluetoothd is not running.
  explicit FakeBluez(bool withBluetoothd = true, std::string script = DefaultScript()) : script_(std::move(script)) {
    StartDaemon();
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    StartFake(script_, withBluetoothd);
    control_ = sdbus::createSessionBusConnectionWithAddress(address_);
    WaitForName(true);
    proxy_ = sdbus::createProxy(*control_, "org.chomp.FakeBluez", "/org/chomp/FakeBluez");
  }

  // Kills the fake bluetoothd as a crash would (SIGKILL: the bus stays up) and waits until
  // its names are gone from the bus.
  void Kill() {
    proxy_.reset();
    if (fakePid_ > 0) {
      ::kill(fakePid_, SIGKILL);
      Reap(fakePid_, std::chrono::seconds(3));
      fakePid_ = -1;
    }
    WaitForName(false);
  }
  // A fresh fake bluetoothd on the same bus, with no adapters or devices yet.
  void Restart() {
    StartFake(script_, true);
    WaitForName(true);
    proxy_ = sdbus::createProxy(*control_, "org.chomp.FakeBluez", "/org/chomp/FakeBluez");
  }

  ~FakeBluez() {
    proxy_.reset();
    control_.reset();
    if (fakePid_ > 0) {
      ::kill(fakePid_, SIGTERM);
      if (!Reap(fakePid_, std::chrono::seconds(3))) {
        ::kill(fakePid_, SIGKILL);
        Reap(fakePid_, std::chrono::seconds(3));
      }
    }
    if (daemonPid_ > 0) ::kill(daemonPid_, SIGTERM);
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }

  FakeBluez(const FakeBluez&) = delete;
  FakeBluez& operator=(const FakeBluez&) = delete;

  const std::string& address() const { return address_; }

  std::string AddAdapter(const nlohmann::json& config) {
    sdbus::ObjectPath path;
    Invoke("AddAdapter", config.dump()) >> path;
    return path;
  }
  void SetAdapterPower(const std::string& name, bool powered, const std::string& powerState = "") {
    Invoke("SetAdapterPower", name, powered, powerState);
  }
  void RemoveAdapter(const std::string& name) { Invoke("RemoveAdapter", name); }
  std::string AddDevice(const std::string& adapter, const nlohmann::json& config) {
    sdbus::ObjectPath path;
    Invoke("AddDevice", adapter, config.dump()) >> path;
    return path;
  }
  void SetAdvertising(const std::string& address, bool advertising) { Invoke("SetAdvertising", address, advertising); }
  void SetLevel(const std::string& address, std::uint16_t fsr1, std::uint16_t fsr2) {
    Invoke("SetLevel", address, fsr1, fsr2);
  }
  void Notify(const std::string& address, const std::string& characteristic, const std::vector<std::uint8_t>& value) {
    Invoke("Notify", address, characteristic, value);
  }
  void StartStream(const std::string& address, double rate, std::uint32_t count) {
    Invoke("StartStream", address, rate, count);
  }
  void DropLink(const std::string& address) { Invoke("DropLink", address); }
  // How a BlueZ method answers from now on: "normal", "malformed" or "silent" (no reply).
  void SetReplyMode(const std::string& method, const std::string& mode) { Invoke("SetReplyMode", method, mode); }
  // The device connected by someone else before the game looks for it (it then stops advertising).
  void ConnectElsewhere(const std::string& address) { Invoke("ConnectElsewhere", address); }
  // Every write with its options: [{"device", "service", "characteristic", "value" (hex), "options"}].
  nlohmann::json Writes() { return Json("Writes"); }
  // Every BlueZ method called: [{"method", "path", "args"}].
  nlohmann::json Calls() { return Json("Calls"); }
  nlohmann::json State() { return Json("State"); }

  static std::string DefaultScript() {
#ifdef CHOMP_SOURCE_DIR
    return CHOMP_SOURCE_DIR "/tests/game/device/bluez/fake_bluez/fake_bluez.py";
#else
    return CHOMP_ASSET_DIR "/../tests/game/device/bluez/fake_bluez/fake_bluez.py";
#endif
  }

 private:
  // A blocking call with a time limit: the test's own connection, never the game's.
  template <typename... Args>
  sdbus::MethodReply Invoke(const std::string& method, const Args&... args) {
    auto call = proxy_->createMethodCall("org.chomp.FakeBluez1", method);
    if constexpr (sizeof...(args) > 0) (call << ... << args);
    return proxy_->callMethod(call, 5'000'000);
  }
  nlohmann::json Json(const std::string& method) {
    std::string text;
    Invoke(method) >> text;
    return nlohmann::json::parse(text);
  }

  void StartDaemon() {
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (!out) throw std::runtime_error("cannot start dbus-daemon");
    char line[512];
    std::string address, pid;
    if (std::fgets(line, sizeof line, out)) address = line;
    if (std::fgets(line, sizeof line, out)) pid = line;
    ::pclose(out);
    while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
    if (address.empty() || pid.empty()) throw std::runtime_error("dbus-daemon printed no address");
    address_ = address;
    daemonPid_ = std::atoi(pid.c_str());
  }

  void StartFake(const std::string& script, bool withBluetoothd) {
    const std::string daemonPid = std::to_string(daemonPid_);
    const pid_t parent = ::getpid();
    fakePid_ = ::fork();
    if (fakePid_ < 0) throw std::runtime_error("cannot fork the fake");
    if (fakePid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(1);
      ::execl("/usr/bin/python3", "python3", script.c_str(), "--bus", address_.c_str(), "--daemon-pid",
              daemonPid.c_str(), "--lifetime", "300", withBluetoothd ? "--bluez" : "--no-bluez",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // Until the fake's control name is owned (`owned`), or no longer owned.
  void WaitForName(bool owned) {
    auto bus = sdbus::createProxy(*control_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      auto call = bus->createMethodCall("org.freedesktop.DBus", "NameHasOwner");
      call << std::string("org.chomp.FakeBluez");
      bool hasOwner = false;
      bus->callMethod(call, 2'000'000) >> hasOwner;
      if (hasOwner == owned) return;
      int status = 0;
      if (owned && ::waitpid(fakePid_, &status, WNOHANG) == fakePid_) {
        fakePid_ = -1;
        throw std::runtime_error("the fake bluetoothd exited at start");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error(owned ? "the fake bluetoothd did not come up in time" : "the fake bluetoothd did not go");
  }

  static bool Reap(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string script_;
  std::string address_;
  pid_t daemonPid_ = -1;
  pid_t fakePid_ = -1;
  std::unique_ptr<sdbus::IConnection> control_;
  std::unique_ptr<sdbus::IProxy> proxy_;
};

}  // namespace chomp_test
