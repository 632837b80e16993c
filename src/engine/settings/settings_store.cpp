#include "engine/settings/settings_store.h"

#include <charconv>
#include <cmath>
#include <climits>
#include <filesystem>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/file_path.h"
#include "engine/core/log.h"
#include "engine/settings/durable_file.h"
#include "engine/core/text.h"
#include "engine/platform/system.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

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
  return PathText(file) + kTempMark + std::to_string(durable::ProcessId()) + "-" + std::to_string(n);
}

// Removes the temporary files beside `file` that no running process is writing: those
// of processes that have ended, and the one fixed name that older versions used.
void RemoveStaleTemporaries(const fs::path& file) {
  std::error_code ec;
  fs::remove(FilePath(PathText(file) + ".tmp"), ec);
  const std::string prefix = PathText(file.filename()) + kTempMark;
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = PathText(it->path().filename());
    if (name.rfind(prefix, 0) != 0) continue;
    const char* digits = name.c_str() + prefix.size();
    char* rest = nullptr;
    const long pid = std::strtol(digits, &rest, 10);
    if (rest == digits || *rest != '-' || pid <= 0 || pid > INT_MAX) continue;
    if (durable::ProcessRunning(pid)) continue;
    fs::remove(it->path(), ec);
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
  const std::string text = Serialized();
  const fs::path target = FollowLinks(FilePath(path_));
  // The menus store what they show at start; saving the values the file already holds
  // would cost a durable write (two syncs) each time.
  if (Unchanged(target, text)) return true;
  std::error_code ec;
  if (target.has_parent_path() && !fs::is_directory(target.parent_path(), ec)) {
    fs::create_directories(target.parent_path(), ec);
    if (ec || !fs::is_directory(target.parent_path())) {
      Log("Settings: could not create the folder " + PathText(target.parent_path()) + ": " +
          (ec ? ec.message() : std::string("something else stands there")));
      return false;
    }
  }
  static long saves = 0;
  std::string temp;
  durable::FileResult written = durable::FileResult::Failed("", /*exists=*/true);
  // A name taken already can only be a leftover of an ended process whose id came back.
  for (int attempt = 0; attempt < 8 && !written.ok && written.exists; ++attempt) {
    temp = TempName(target, ++saves);
    written = durable::WriteNewFile(temp, text);
  }
  if (!written.ok) {
    Log("Settings: could not write " + temp + ": " + written.error);
    return false;
  }
  if (const durable::FileResult moved = durable::MoveOver(temp, PathText(target)); !moved.ok) {
    fs::remove(FilePath(temp), ec);
    Log("Settings: could not replace " + PathText(target) + ": " + moved.error);
    return false;
  }
  system::PersistUserData();
  Remember(target, text);
  ++filesWritten_;
  return true;
}

void SettingsStore::Load() {
  const fs::path file = FollowLinks(FilePath(path_));
  RemoveStaleTemporaries(file);
  Read(PathText(file));
  if (unreadable_.empty() && !values_.empty()) Remember(file, Serialized());
}

std::string SettingsStore::Serialized() const {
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
  return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool SettingsStore::Unchanged(const fs::path& file, const std::string& text) const {
  if (!written_ || written_->text != text) return false;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size != written_->size) return false;
  const fs::file_time_type time = fs::last_write_time(file, ec);
  return !ec && time == written_->time;
}

void SettingsStore::Remember(const fs::path& file, std::string text) {
  std::error_code ec, ec2;
  const std::uintmax_t size = fs::file_size(file, ec);
  const fs::file_time_type time = fs::last_write_time(file, ec2);
  if (ec || ec2) {
    written_.reset();
    return;
  }
  written_ = Written{std::move(text), size, time};
}

void SettingsStore::Read(const std::string& file) {
  std::error_code ec;
  const fs::file_status status = fs::status(FilePath(file), ec);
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
  // One byte past the limit tells a file that is too large.
  std::string text;
  if (const durable::FileResult read = durable::ReadBounded(file, kMaxFileSize + 1, text); !read.ok) {
    if (read.denied) {
      unreadable_ = read.error;
      Log("Settings: cannot read " + file + " (" + unreadable_ + "); starting with defaults and leaving it as it is");
    } else {
      SetAside(file, "cannot be read: " + read.error);
    }
    return;
  }
  if (text.size() > kMaxFileSize) {
    SetAside(file, "larger than " + std::to_string(kMaxFileSize) + " bytes");
    return;
  }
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
  for (int n = 1; fs::exists(fs::symlink_status(FilePath(aside), ec)); ++n) aside = file + ".damaged." + std::to_string(n);
  // The aside name is free, so a plain rename does, on every system.
  fs::rename(FilePath(file), FilePath(aside), ec);
  if (!ec) {
    Log("Settings: " + file + " is damaged (" + reason + "); moved it to " + aside + " and starting with defaults");
  } else {
    Log("Settings: " + file + " is damaged (" + reason + ") and could not be moved aside (" + ec.message() +
        "); starting with defaults");
  }
}

}  // namespace engine
