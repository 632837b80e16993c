#include "engine/settings/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A fresh folder per test and the log lines written meanwhile.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "chomp-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "settings.json").string();
    engine::SetLogToStderr(false);
    engine::SetLogSink([this](std::string_view line) { log_.emplace_back(line); });
  }
  void TearDown() override {
    engine::SetLogSink({});
    engine::SetLogToStderr(true);
    fs::remove_all(dir_);
  }
  bool Logged(const std::string& part) const {
    for (auto& l : log_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  fs::path dir_;
  std::string path_;
  std::vector<std::string> log_;
};

TEST_F(SettingsStoreTest, ValuesSurviveSaveAndReload) {
  {
    SettingsStore store(path_);
    EXPECT_FALSE(store.HasKey("launched"));
    EXPECT_EQ(store.GetInt("launched", 7), 7);
    store.SetInt("launched", 1);
    store.SetInt("soundEnabled", 0);
    store.SetInt("negative", -42);
    store.SetFloat("soundVolume", 0.8f);
    store.SetFloat("squeezeThreshold", 1234.5f);
    store.SetFloat("whole", 2.0f);
    store.SetInt("gone", 3);
    store.DeleteKey("gone");
    ASSERT_TRUE(store.Save());
  }
  SettingsStore store(path_);
  EXPECT_EQ(store.GetInt("launched"), 1);
  EXPECT_EQ(store.GetInt("soundEnabled", 1), 0);
  EXPECT_EQ(store.GetInt("negative"), -42);
  EXPECT_EQ(store.GetFloat("soundVolume"), 0.8f);
  EXPECT_EQ(store.GetFloat("squeezeThreshold"), 1234.5f);
  // A float that happens to be whole stays a float.
  EXPECT_TRUE(store.HasKey("whole"));
  EXPECT_EQ(store.GetFloat("whole"), 2.0f);
  EXPECT_EQ(store.GetInt("whole", -1), -1);
  EXPECT_FALSE(store.HasKey("gone"));
  // The other type reads as absent.
  EXPECT_EQ(store.GetFloat("launched", 0.5f), 0.5f);
  EXPECT_NE(ReadFile(path_).find("\"soundVolume\": 0.8"), std::string::npos) << ReadFile(path_);
  EXPECT_TRUE(log_.empty());
}

TEST_F(SettingsStoreTest, SaveCreatesTheFolder) {
  const fs::path nested = dir_ / "a" / "b" / "settings.json";
  SettingsStore store(nested.string());
  store.SetInt("launched", 1);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(nested.string()).GetInt("launched"), 1);
}

TEST_F(SettingsStoreTest, FailedSaveIsReportedAndKeepsTheOldFile) {
  // The folder cannot be made: a file stands where it should be.
  WriteFile(dir_ / "blocker", "x");
  SettingsStore store((dir_ / "blocker" / "settings.json").string());
  store.SetInt("launched", 1);
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(Logged("could not create the folder"));

  // The rename cannot happen: the target is a folder that is not empty.
  SettingsStore blocked((dir_ / "taken").string());
  fs::create_directories(dir_ / "taken" / "inside");
  blocked.SetInt("launched", 1);
  EXPECT_FALSE(blocked.Save());
  EXPECT_TRUE(Logged("could not replace"));
  EXPECT_TRUE(fs::exists(dir_ / "taken" / "inside"));
  EXPECT_FALSE(fs::exists(dir_ / "taken.tmp"));
}

TEST_F(SettingsStoreTest, DamagedFilesAreSetAsideAndTheGameStartsFromDefaults) {
  struct Case {
    const char* what;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"cut off", "{\"launched\": 1, \"soundVol"},
      {"not JSON", "\x01\x02garbage"},
      {"not an object", "[1, 2, 3]"},
      {"empty", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    WriteFile(path_, c.content);
    SettingsStore store(path_);
    EXPECT_FALSE(store.HasKey("launched"));
    EXPECT_EQ(store.GetFloat("soundVolume", 0.5f), 0.5f);
    EXPECT_FALSE(fs::exists(path_));
    // Every damaged copy is kept: the first under .damaged, later ones numbered.
    const std::string aside = n == 0 ? path_ + ".damaged" : path_ + ".damaged." + std::to_string(n);
    EXPECT_EQ(ReadFile(aside), c.content);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("damaged"), std::string::npos) << log_[0];
    EXPECT_NE(log_[0].find(aside), std::string::npos) << log_[0];
    ++n;
  }
  // The game goes on and stores afresh.
  SettingsStore store(path_);
  store.SetInt("launched", 1);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(path_).GetInt("launched"), 1);
}

TEST_F(SettingsStoreTest, UnreadableFileIsSetAside) {
  fs::create_directories(path_);  // a folder where the file should be
  SettingsStore store(path_);
  EXPECT_FALSE(store.HasKey("launched"));
  EXPECT_TRUE(fs::is_directory(path_ + ".damaged"));
  EXPECT_TRUE(Logged("damaged"));
}

TEST_F(SettingsStoreTest, ValuesOfOtherTypesAreSkippedAndTheRestKept) {
  WriteFile(path_, R"({"launched": 1, "name": "x", "huge": 99999999999, "soundVolume": 0.25})");
  SettingsStore store(path_);
  EXPECT_EQ(store.GetInt("launched"), 1);
  EXPECT_EQ(store.GetFloat("soundVolume"), 0.25f);
  EXPECT_FALSE(store.HasKey("name"));
  EXPECT_FALSE(store.HasKey("huge"));
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_TRUE(Logged("\"name\""));
  EXPECT_TRUE(Logged("\"huge\""));
}

TEST_F(SettingsStoreTest, InterruptedSaveLeavesThePreviousFile) {
  {
    SettingsStore store(path_);
    store.SetFloat("squeezeThreshold", 600.0f);
    ASSERT_TRUE(store.Save());
  }
  const std::string before = ReadFile(path_);
  // A crash while writing leaves half a temporary file; one before the rename, a whole one.
  for (const std::string& leftover : {std::string("{\"squeezeThr"), std::string("{\"squeezeThreshold\": 900.0}")}) {
    WriteFile(path_ + ".tmp", leftover);
    SettingsStore store(path_);
    EXPECT_EQ(store.GetFloat("squeezeThreshold"), 600.0f);
    EXPECT_EQ(ReadFile(path_), before);
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    EXPECT_TRUE(log_.empty());
  }
}

TEST_F(SettingsStoreTest, StoreWithoutFileKeepsValuesInMemory) {
  SettingsStore store("");
  store.SetInt("launched", 1);
  EXPECT_EQ(store.GetInt("launched"), 1);
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(Logged("no file"));
}

}  // namespace
