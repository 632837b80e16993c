#include "engine/settings/settings_store.h"

#include <charconv>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/file_path.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/settings/durable_file.h"
#include "engine/settings/json_file.h"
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

}  // namespace

struct SettingsStore::FileContent {
  enum class State { Missing, Read, Damaged, Denied, NotAFile } state = State::Missing;
  nlohmann::json root = nlohmann::json::object();  // what the file holds when Read
  std::string reason;                              // why not, otherwise
};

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

void SettingsStore::Change(const std::string& key, std::optional<Value> value) {
  const auto it = values_.find(key);
  const bool same = value ? it != values_.end() && it->second == *value : it == values_.end();
  // The menus store what they show at start: a value this copy holds already is no change,
  // and must not undo another copy's newer one.
  if (same) return;
  if (value)
    values_[key] = *value;
  else
    values_.erase(it);
  changed_[key] = value;
}

void SettingsStore::SetInt(const std::string& key, int value) {
  Change(key, Value{false, value, 0});
  if (writeListener) writeListener(key, false, value);
}

void SettingsStore::SetFloat(const std::string& key, float value) {
  Change(key, Value{true, 0, value});
  if (writeListener) writeListener(key, true, value);
}

bool SettingsStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void SettingsStore::DeleteKey(const std::string& key) { Change(key, std::nullopt); }

void SettingsStore::DeleteAll() {
  values_.clear();
  changed_.clear();
  clearedAll_ = true;
}

bool SettingsStore::Save() {
  if (path_.empty()) {
    Log("Settings: not saved, the store has no file");
    return false;
  }
  if (!unreadable_.empty()) {
    Log("Settings: not saved: " + path_ + " could not be read (" + unreadable_ + "), so it is left as it is");
    return false;
  }
  if (changed_.empty() && !clearedAll_) return true;
  const fs::path target = durable::FollowLinks(FilePath(path_));
  const std::string file = PathText(target);
  std::error_code ec;
  if (target.has_parent_path() && !fs::is_directory(target.parent_path(), ec)) {
    fs::create_directories(target.parent_path(), ec);
    if (ec || !fs::is_directory(target.parent_path())) {
      Log("Settings: could not create the folder " + PathText(target.parent_path()) + ": " +
          (ec ? ec.message() : std::string("something else stands there")));
      return false;
    }
  }

  // Read, merge and write under the lock, so another copy's save cannot come in between.
  durable::FileResult locked;
  const durable::FileLock lock(file + ".lock", kLockWaitMs, locked);
  if (!lock.held()) {
    Log("Settings: not saved: could not lock " + file + ".lock (" + locked.error + ")");
    return false;
  }
  FileContent now = ReadFile(file);
  if (now.state == FileContent::State::Denied) {
    Log("Settings: not saved: " + file + " could not be read (" + now.reason + "), so it is left as it is");
    return false;
  }
  if (now.state == FileContent::State::Damaged) SetAside(file, now.reason);
  const std::string before = now.state == FileContent::State::Read ? now.root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n" : "";
  nlohmann::json merged = clearedAll_ ? nlohmann::json::object() : std::move(now.root);
  for (const auto& [key, v] : changed_) {
    if (!v) {
      merged.erase(key);
    } else if (!v->isFloat) {
      merged[key] = v->i;
    } else if (std::isfinite(v->f)) {
      merged[key] = ShortestDouble(v->f);
    } else {
      // JSON has no NaN or infinity; such a value is left out rather than making the file unreadable.
      merged.erase(key);
    }
  }
  const std::string text = merged.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (text != before) {
    std::string temp;
    if (const durable::FileResult written = durable::ReplaceFile(target, text, temp); !written.ok) {
      Log("Settings: could not " + (written.replacing ? "replace " + file : "write " + temp) + ": " + written.error);
      return false;
    }
    system::PersistUserData();
    ++filesWritten_;
  }
  changed_.clear();
  clearedAll_ = false;
  // This copy now sees what the others saved too.
  values_.clear();
  Take(merged, file, /*logIgnored=*/false);
  return true;
}

void SettingsStore::Load() {
  const fs::path file = durable::FollowLinks(FilePath(path_));
  durable::RemoveStaleTemporaries(file, /*oldFixedName=*/true);
  const std::string name = PathText(file);
  FileContent content = ReadFile(name);
  switch (content.state) {
    case FileContent::State::Missing:
      break;
    case FileContent::State::Read:
      Take(content.root, name, /*logIgnored=*/true);
      break;
    case FileContent::State::Denied:
      unreadable_ = content.reason;
      Log("Settings: cannot read " + name + " (" + unreadable_ + "); starting with defaults and leaving it as it is");
      break;
    case FileContent::State::Damaged:
    case FileContent::State::NotAFile:
      SetAside(name, content.reason);
      break;
  }
}

SettingsStore::FileContent SettingsStore::ReadFile(const std::string& file) const {
  FileContent out;
  auto fail = [&](FileContent::State state, std::string reason) {
    out.state = state;
    out.reason = std::move(reason);
    return out;
  };
  std::error_code ec;
  const fs::file_status status = fs::status(FilePath(file), ec);
  if (status.type() == fs::file_type::not_found) return out;  // first run
  if (ec) return fail(ec == std::errc::permission_denied ? FileContent::State::Denied : FileContent::State::Damaged,
                      ec.message());
  if (status.type() != fs::file_type::regular) return fail(FileContent::State::NotAFile, "not a regular file");
  // One byte past the limit tells a file that is too large.
  std::string text;
  if (const durable::FileResult read = durable::ReadBounded(file, kMaxFileSize + 1, text); !read.ok) {
    if (read.denied) return fail(FileContent::State::Denied, read.error);
    // Removed between the look and the read: another copy's rename.
    if (!fs::exists(fs::symlink_status(FilePath(file), ec))) return out;
    return fail(FileContent::State::Damaged, "cannot be read: " + read.error);
  }
  if (text.size() > kMaxFileSize)
    return fail(FileContent::State::Damaged, "larger than " + std::to_string(kMaxFileSize) + " bytes");
  // The game's one JSON reader, with its limits on depth and numbers.
  nlohmann::json root;
  try {
    root = ParseJson(text, file);
  } catch (const JsonSyntaxError&) {
    return fail(FileContent::State::Damaged, "not valid JSON");
  } catch (const InvalidOperationError& e) {
    std::string why = e.what();
    if (why.rfind(file + ": ", 0) == 0) why.erase(0, file.size() + 2);
    return fail(FileContent::State::Damaged, why);
  }
  if (!root.is_object()) return fail(FileContent::State::Damaged, "not a JSON object");
  out.state = FileContent::State::Read;
  out.root = std::move(root);
  return out;
}

void SettingsStore::Take(const nlohmann::json& root, const std::string& file, bool logIgnored) {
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
  if (ignored.empty() || !logIgnored) return;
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
