#include "engine/settings/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// Writes all of `data` to a new file at `path` and flushes it to the disk.
bool WriteDurably(const std::string& path, const std::string& data, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = ErrnoText(errno);
    return false;
  }
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = ErrnoText(errno);
      ::close(fd);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    error = ErrnoText(errno);
    ::close(fd);
    return false;
  }
  if (::close(fd) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  return true;
}

// Makes a finished rename survive a power cut too; failing here loses nothing that
// was there before, so it is not reported.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The shortest text that reads back as the same float, so 0.8f is stored as 0.8.
double ShortestDouble(float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return v;
  double d = v;
  std::from_chars(buf, end, d);
  return d;
}

}  // namespace

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {
  if (!path_.empty()) Load();
}

int SettingsStore::GetInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  return it != values_.end() && !it->second.isFloat ? it->second.i : def;
}

float SettingsStore::GetFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.isFloat ? it->second.f : def;
}

void SettingsStore::SetInt(const std::string& key, int value) {
  values_[key] = Value{false, value, 0};
  if (writeListener) writeListener(key, false, value);
}

void SettingsStore::SetFloat(const std::string& key, float value) {
  values_[key] = Value{true, 0, value};
  if (writeListener) writeListener(key, true, value);
}

bool SettingsStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void SettingsStore::DeleteKey(const std::string& key) { values_.erase(key); }

void SettingsStore::DeleteAll() { values_.clear(); }

bool SettingsStore::Save() {
  if (path_.empty()) {
    Log("Settings: not saved, the store has no file");
    return false;
  }
  nlohmann::json root = nlohmann::json::object();
  for (const auto& [key, v] : values_) {
    if (v.isFloat) {
      // JSON has no NaN or infinity; such a value is left out rather than making the file unreadable.
      if (!std::isfinite(v.f)) continue;
      root[key] = ShortestDouble(v.f);
    } else {
      root[key] = v.i;
    }
  }
  const std::string text = root.dump(2) + "\n";

  const fs::path target(path_);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) {
    Log("Settings: could not create the folder " + target.parent_path().string() + ": " + ec.message());
    return false;
  }
  const std::string temp = path_ + ".tmp";
  std::string error;
  if (!WriteDurably(temp, text, error)) {
    ::unlink(temp.c_str());
    Log("Settings: could not write " + temp + ": " + error);
    return false;
  }
  if (::rename(temp.c_str(), path_.c_str()) != 0) {
    error = ErrnoText(errno);
    ::unlink(temp.c_str());
    Log("Settings: could not replace " + path_ + ": " + error);
    return false;
  }
  SyncFolder(target.parent_path());
  return true;
}

void SettingsStore::Load() {
  // A temporary file left by a save that never finished: the real file is still the last good one.
  ::unlink((path_ + ".tmp").c_str());

  std::error_code ec;
  const fs::file_status status = fs::status(path_, ec);
  if (status.type() == fs::file_type::not_found) return;  // first run
  if (ec) {
    SetAside(ec.message());
    return;
  }
  if (status.type() != fs::file_type::regular) {
    SetAside("not a regular file");
    return;
  }
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    SetAside("cannot be read: " + ErrnoText(errno));
    return;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    SetAside("cannot be read");
    return;
  }
  nlohmann::json root = nlohmann::json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) {
    SetAside("not valid JSON");
    return;
  }
  if (!root.is_object()) {
    SetAside("not a JSON object");
    return;
  }
  for (const auto& [key, v] : root.items()) {
    if (v.is_number_integer()) {
      const bool fits = v.is_number_unsigned() ? v.get<unsigned long long>() <= INT_MAX
                                               : v.get<long long>() >= INT_MIN && v.get<long long>() <= INT_MAX;
      if (fits) {
        values_[key] = Value{false, static_cast<int>(v.get<long long>()), 0};
        continue;
      }
    } else if (v.is_number_float()) {
      const double d = v.get<double>();
      if (std::isfinite(d) && std::abs(d) <= std::numeric_limits<float>::max()) {
        values_[key] = Value{true, 0, static_cast<float>(d)};
        continue;
      }
    }
    Log("Settings: ignoring \"" + key + "\" in " + path_ + ": not an int or a float");
  }
}

void SettingsStore::SetAside(const std::string& reason) {
  std::string aside = path_ + ".damaged";
  std::error_code ec;
  for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = path_ + ".damaged." + std::to_string(n);
  if (::rename(path_.c_str(), aside.c_str()) == 0) {
    Log("Settings: " + path_ + " is damaged (" + reason + "); moved it to " + aside + " and starting with defaults");
  } else {
    Log("Settings: " + path_ + " is damaged (" + reason + ") and could not be moved aside (" + ErrnoText(errno) +
        "); starting with defaults");
  }
}

}  // namespace engine
