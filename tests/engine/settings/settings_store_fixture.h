#pragma once
// Shared by the settings store's tests on every system and those on POSIX systems only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/settings/settings_store.h"
#include "support/portable.h"

namespace settings_test {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A fresh folder per test and the log lines written meanwhile.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testing_support::TempFolder>("settings");
    dir_ = folder_->path();
    path_ = (dir_ / "settings.json").string();
    engine::SetLogToStderr(false);
    engine::SetLogSink([this](std::string_view line) { log_.emplace_back(line); });
  }
  void TearDown() override {
    engine::SetLogSink({});
    engine::SetLogToStderr(true);
    folder_.reset();
  }
  bool Logged(const std::string& part) const {
    for (auto& l : log_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // The names in the test's folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<testing_support::TempFolder> folder_;
  fs::path dir_;
  std::string path_;
  std::vector<std::string> log_;
};

}  // namespace settings_test
