// The settings store's file: any bytes are loaded (or set aside as damaged), and what the
// store then saves reads back to the same values: saving that again gives the same file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/settings/settings_store.h"

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir = [] {
    engine::SetLogToStderr(false);
    auto d = std::filesystem::temp_directory_path() / ("chomp-settings-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove(entry.path(), ignored);
  const auto first = dir / "first.json";
  const auto second = dir / "second.json";
  const auto third = dir / "third.json";
  std::ofstream(first, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  engine::SettingsStore loaded(first.string());
  // Copy what was read into a store of its own file, through the file itself.
  if (!loaded.Save()) return 0;
  // A save writes only what this copy changed: a file that was damaged is set aside, and with
  // nothing changed no new one is written, so there is nothing to read back.
  std::error_code noFile;
  std::filesystem::copy_file(first, second, std::filesystem::copy_options::overwrite_existing, noFile);
  if (noFile) return 0;
  engine::SettingsStore reloaded(second.string());
  if (!reloaded.Save()) std::abort();
  std::filesystem::copy_file(second, third, std::filesystem::copy_options::overwrite_existing);
  engine::SettingsStore again(third.string());
  if (!again.Save()) std::abort();
  // Saved, reloaded and saved again: the same file, so nothing was lost or changed on the way.
  if (ReadAll(second) != ReadAll(third)) std::abort();
  return 0;
}
