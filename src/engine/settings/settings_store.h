#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/settings/json_file.h"

namespace engine {

// The game's stored values (thresholds, sound settings, the first-launch marker):
// ints and floats by key, kept in one JSON file.
//
// Saving writes a temporary file of its own beside the real one ("<file>.tmp-<pid>-<n>",
// so two running copies never share one), flushes it to the disk and renames it over the
// old file, so a crash leaves either the old file or the new one, never half of one. When
// the path is a symbolic link, the file it leads to is the one written: the link stays.
// Loading removes the temporary files that copies which are no longer running left behind.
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

  // Writes the file (creating its folder); false, with a log line, on failure.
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
  };
  void Load();
  void Read(const std::string& file);
  void SetAside(const std::string& file, const std::string& reason);
  std::string Serialized() const;
  // What the file holds as far as this store knows (the text of its values, and the file's
  // size and time then): a save of the same values to an untouched file writes nothing.
  struct Written {
    std::string text;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
  };
  bool Unchanged(const std::filesystem::path& file, const std::string& text) const;
  void Remember(const std::filesystem::path& file, std::string text);
  std::optional<Written> written_;

  std::string path_;
  // Why the file could not be read, when it may not be; Save then leaves it alone.
  std::string unreadable_;
  std::map<std::string, Value> values_;
  long filesWritten_ = 0;
};

}  // namespace engine
