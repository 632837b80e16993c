#pragma once
#include <functional>
#include <map>
#include <string>

namespace engine {

// The game's stored values (thresholds, sound settings, the first-launch marker):
// ints and floats by key, kept in one JSON file.
//
// Saving writes a temporary file beside the real one, flushes it to the disk and
// renames it over the old file, so a crash leaves either the old file or the new one,
// never half of one. A file that cannot be read or parsed is moved aside to
// "<path>.damaged" (".damaged.1", ".2", ... when older ones exist), the move is logged
// and the store starts empty, so the game runs with its defaults.
class SettingsStore {
 public:
  // An empty path keeps the values in memory only (Save then fails).
  explicit SettingsStore(std::string path);

  // A key stored with the other type reads as absent: the default comes back.
  int GetInt(const std::string& key, int def = 0) const;
  float GetFloat(const std::string& key, float def = 0) const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Writes the file (creating its folder); false, with a log line, on failure.
  bool Save();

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
  void SetAside(const std::string& reason);

  std::string path_;
  std::map<std::string, Value> values_;
};

}  // namespace engine
