#include "engine/settings/settings_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/platform/system.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// Writes all of `data` to a new file at `path` (which must not exist yet) and flushes it
// to the disk; 0, or the error number. A file that could not be written whole is removed.
int WriteDurably(const std::string& path, const std::string& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int err = 0;
  for (std::size_t written = 0; written < data.size() && !err;) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n >= 0) written += static_cast<std::size_t>(n);
    else if (errno != EINTR) err = errno;
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (err) ::unlink(path.c_str());
  return err;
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
  const std::size_t n = FormatShortest(v, buf, sizeof buf);
  double d = v;
  if (n == 0 || !ParseDoubleText(std::string_view(buf, n), d)) return v;
  return d;
}

// The float a stored number stands for: any number that rounds to a finite float,
// so the largest float, written out as 3.4028235e+38, reads back.
bool ToFloat(double d, float& out) {
  // Half a unit in the last place above the largest float; from there on a number rounds to infinity.
  constexpr double kLimit = 0x1p128 - 0x1p103;
  if (!std::isfinite(d) || std::abs(d) >= kLimit) return false;
  const float max = std::numeric_limits<float>::max();
  out = d > max ? max : d < -max ? -max : static_cast<float>(d);
  return true;
}

// The file a path names, through any symbolic links: saving replaces that file and
// leaves the links. A link that leads nowhere names the file it would lead to.
fs::path FollowLinks(const fs::path& path) {
  fs::path p = path;
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return p;
}

const char* const kTempMark = ".tmp-";

// "<file>.tmp-<pid>-<n>": the temporary file of save n of process pid.
std::string TempName(const fs::path& file, long n) {
  return file.string() + kTempMark + std::to_string(::getpid()) + "-" + std::to_string(n);
}

// Removes the temporary files beside `file` that no running process is writing: those
// of processes that have ended, and the one fixed name that older versions used.
void RemoveStaleTemporaries(const fs::path& file) {
  std::error_code ec;
  ::unlink((file.string() + ".tmp").c_str());
  const std::string prefix = file.filename().string() + kTempMark;
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const char* digits = name.c_str() + prefix.size();
    char* rest = nullptr;
    const long pid = std::strtol(digits, &rest, 10);
    if (rest == digits || *rest != '-' || pid <= 0 || pid > INT_MAX) continue;
    // EPERM: the process exists under another user, and may be saving right now.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlink(it->path().c_str());
  }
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
  if (it == values_.end()) return def;
  return it->second.isFloat ? it->second.f : static_cast<float>(it->second.i);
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
  if (!unreadable_.empty()) {
    Log("Settings: not saved: " + path_ + " could not be read (" + unreadable_ + "), so it is left as it is");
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
  const std::string text = root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  const fs::path target = FollowLinks(path_);
  std::error_code ec;
  if (target.has_parent_path() && !fs::is_directory(target.parent_path(), ec)) {
    fs::create_directories(target.parent_path(), ec);
    if (ec || !fs::is_directory(target.parent_path())) {
      Log("Settings: could not create the folder " + target.parent_path().string() + ": " +
          (ec ? ec.message() : std::string("something else stands there")));
      return false;
    }
  }
  static long saves = 0;
  std::string temp;
  int err = EEXIST;
  // A name taken already can only be a leftover of an ended process whose id came back.
  for (int attempt = 0; attempt < 8 && err == EEXIST; ++attempt) {
    temp = TempName(target, ++saves);
    err = WriteDurably(temp, text);
  }
  if (err) {
    Log("Settings: could not write " + temp + ": " + ErrnoText(err));
    return false;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const std::string error = ErrnoText(errno);
    ::unlink(temp.c_str());
    Log("Settings: could not replace " + target.string() + ": " + error);
    return false;
  }
  SyncFolder(target.parent_path());
  system::PersistUserData();
  return true;
}

void SettingsStore::Load() {
  const fs::path file = FollowLinks(path_);
  RemoveStaleTemporaries(file);
  Read(file.string());
}

void SettingsStore::Read(const std::string& file) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found) return;  // first run
  if (ec) {
    if (ec == std::errc::permission_denied) {
      unreadable_ = ec.message();
      Log("Settings: cannot read " + file + " (" + unreadable_ + "); starting with defaults and leaving it as it is");
    } else {
      SetAside(file, ec.message());
    }
    return;
  }
  if (status.type() != fs::file_type::regular) {
    SetAside(file, "not a regular file");
    return;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == EACCES || err == EPERM) {
      unreadable_ = ErrnoText(err);
      Log("Settings: cannot read " + file + " (" + unreadable_ + "); starting with defaults and leaving it as it is");
    } else {
      SetAside(file, "cannot be read: " + ErrnoText(err));
    }
    return;
  }
  // Read one byte past the limit, and no more, whatever the file claims its size is.
  std::string text(kMaxFileSize + 1, '\0');
  std::size_t got = 0;
  bool failed = false;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed) {
    SetAside(file, "cannot be read");
    return;
  }
  if (got > kMaxFileSize) {
    SetAside(file, "larger than " + std::to_string(kMaxFileSize) + " bytes");
    return;
  }
  text.resize(got);
  nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) {
    SetAside(file, "not valid JSON");
    return;
  }
  if (!root.is_object()) {
    SetAside(file, "not a JSON object");
    return;
  }
  std::vector<std::string> ignored;
  for (const auto& [key, v] : root.items()) {
    if (v.is_number_integer()) {
      const bool fits = v.is_number_unsigned() ? v.get<unsigned long long>() <= INT_MAX
                                               : v.get<long long>() >= INT_MIN && v.get<long long>() <= INT_MAX;
      if (fits) {
        values_[key] = Value{false, static_cast<int>(v.get<long long>()), 0};
        continue;
      }
    } else if (v.is_number_float()) {
      float f = 0;
      if (ToFloat(v.get<double>(), f)) {
        values_[key] = Value{true, 0, f};
        continue;
      }
    }
    ignored.push_back(key);
  }
  if (ignored.empty()) return;
  // One line however many there are, naming the first few.
  constexpr std::size_t kNamed = 5, kNameLength = 40;
  std::string names;
  for (std::size_t i = 0; i < ignored.size() && i < kNamed; ++i) {
    const std::string& k = ignored[i];
    names += std::string(i ? ", " : "") + "\"" + (k.size() > kNameLength ? k.substr(0, kNameLength) + "..." : k) + "\"";
  }
  if (ignored.size() > kNamed) names += " and " + std::to_string(ignored.size() - kNamed) + " more";
  Log("Settings: ignored " + std::to_string(ignored.size()) + (ignored.size() == 1 ? " key" : " keys") + " in " +
      file + " that " + (ignored.size() == 1 ? "is" : "are") + " not an int or a float: " + names);
}

void SettingsStore::SetAside(const std::string& file, const std::string& reason) {
  std::string aside = file + ".damaged";
  std::error_code ec;
  for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = file + ".damaged." + std::to_string(n);
  if (::rename(file.c_str(), aside.c_str()) == 0) {
    Log("Settings: " + file + " is damaged (" + reason + "); moved it to " + aside + " and starting with defaults");
  } else {
    Log("Settings: " + file + " is damaged (" + reason + ") and could not be moved aside (" + ErrnoText(errno) +
        "); starting with defaults");
  }
}

}  // namespace engine
