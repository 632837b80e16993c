#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/settings/json_file.h"

namespace engine {

// The game's stored values (thresholds, sound settings, the first-launch marker):
// ints and floats by key, kept in one JSON file.
//
// Two running copies of the game may share the file. A save writes only the keys this copy
// changed (set to another value, or deleted) since its last save, merged into what the file
// holds at that moment, so the last copy to save a key wins for that key and the keys the
// other copy saved stay. The read-merge-write runs under an advisory lock on "<file>.lock"
// beside the file, taken for that moment only. After a save this copy also sees what the
// others saved. Keys of the file that are not ints or floats are kept as they are.
//
// The file is written as a temporary file of its own beside the real one
// ("<file>.tmp-<pid>-<n>"), flushed to the disk and renamed over the old file, so a crash
// leaves either the old file or the new one, never half of one. When the path is a
// symbolic link, the file it leads to is the one written: the link stays. Loading removes
// the temporary files that copies which are no longer running left behind.
//
// A file that cannot be parsed, or is larger than kMaxFileSize, is moved aside to
// "<path>.damaged" (".damaged.1", ".2", ... when older ones exist), the move is logged
// and the store starts empty, so the game runs with its defaults. A file that may not be
// read (permissions) is not damaged: it is reported as such, left as it is and not
// overwritten.
class SettingsStore {
 public:
  // The one limit of every JSON file the game reads.
  static constexpr std::uintmax_t kMaxFileSize = kMaxJsonFileBytes;
  // How long a save waits for another copy's save to finish.
  static constexpr int kLockWaitMs = 2000;

  // An empty path keeps the values in memory only (Save then fails).
  explicit SettingsStore(std::string path);

  // A number reads as a float whichever way it was stored; a float does not read as an
  // int (the default comes back).
  int GetInt(const std::string& key, int def = 0) const;
  float GetFloat(const std::string& key, float def = 0) const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Writes this copy's changes to the file (creating its folder); nothing when there are
  // none. False, with a log line, on failure; the changes then wait for the next save.
  bool Save();
  // Saves that wrote the file (an unchanged one is not written again).
  long filesWritten() const { return filesWritten_; }

  const std::string& path() const { return path_; }

  // Hears every Set (the trace of a run): the key and the value, an int or a float.
  std::function<void(const std::string& key, bool isFloat, double value)> writeListener;

 private:
  struct Value {
    bool isFloat = false;
    int i = 0;
    float f = 0;
    bool operator==(const Value&) const = default;
  };
  struct FileContent;  // what a read of the file found
  void Load();
  FileContent ReadFile(const std::string& file) const;
  void Take(const nlohmann::json& root, const std::string& file, bool logIgnored);
  void SetAside(const std::string& file, const std::string& reason);
  void Change(const std::string& key, std::optional<Value> value);

  std::string path_;
  // Why the file could not be read, when it may not be; Save then leaves it alone.
  std::string unreadable_;
  std::map<std::string, Value> values_;
  // This copy's changes since its last save: a value, or none for a deleted key.
  std::map<std::string, std::optional<Value>> changed_;
  bool clearedAll_ = false;
  long filesWritten_ = 0;
};

}  // namespace engine
