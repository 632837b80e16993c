#include <cfloat>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/file_path.h"
#include "engine/settings/settings_store.h"
#include "settings_store_fixture.h"

using engine::SettingsStore;
using namespace settings_test;

namespace {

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
  // An int reads as a float too.
  EXPECT_EQ(store.GetFloat("launched", 0.5f), 1.0f);
  EXPECT_NE(ReadFile(path_).find("\"soundVolume\": 0.8"), std::string::npos) << ReadFile(path_);
  EXPECT_TRUE(log_.empty());
}

// The menus store what they show at every start: the same values saved again to a file
// nobody touched write nothing; a changed value, or a file changed or removed meanwhile, is written.
TEST_F(SettingsStoreTest, SavingTheValuesTheFileHoldsWritesNothing) {
  {
    SettingsStore store(path_);
    store.SetFloat("soundVolume", 0.5f);
    ASSERT_TRUE(store.Save());
  }
  const auto stamp = [&] { return fs::last_write_time(path_); };
  // Older than any write to come, so a write shows even on a coarse clock.
  fs::last_write_time(path_, stamp() - std::chrono::hours(1));
  const auto before = stamp();
  SettingsStore store(path_);
  store.SetFloat("soundVolume", 0.5f);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(stamp(), before) << "the same value, read from the file";
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(stamp(), before);

  store.SetFloat("soundVolume", 0.25f);
  ASSERT_TRUE(store.Save());
  EXPECT_NE(stamp(), before);
  EXPECT_EQ(SettingsStore(path_).GetFloat("soundVolume"), 0.25f);

  // Someone else wrote the file later: a save with nothing changed here keeps what they wrote,
  // and one that changed another key keeps it too.
  std::ofstream(path_) << "{\"soundVolume\": 0.9}\n";
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(path_).GetFloat("soundVolume"), 0.9f);
  store.SetInt("launched", 1);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(path_).GetFloat("soundVolume"), 0.9f);
  EXPECT_EQ(store.GetFloat("soundVolume"), 0.9f) << "a save shows this copy what the others saved";
  fs::remove(path_);
  ASSERT_TRUE(store.Save());
  EXPECT_FALSE(fs::exists(path_)) << "nothing changed since the file went";
  store.SetFloat("musicVolume", 0.5f);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(path_), "{\n  \"musicVolume\": 0.5\n}\n");
  EXPECT_TRUE(log_.empty());
}

TEST_F(SettingsStoreTest, SaveCreatesTheFolder) {
  const fs::path nested = dir_ / "a" / "b" / "settings.json";
  SettingsStore store(nested.string());
  store.SetInt("launched", 1);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(nested.string()).GetInt("launched"), 1);

  // Paths are UTF-8, as SDL gives the per-user folder ("C:\Users\Zoë\..." on Windows).
  const std::string named = engine::PathText(dir_) + "/Zo\xc3\xab/settings.json";
  SettingsStore zoe(named);
  zoe.SetInt("launched", 2);
  ASSERT_TRUE(zoe.Save());
  EXPECT_TRUE(fs::is_regular_file(dir_ / fs::path(u8"Zo\u00eb") / "settings.json"));
  EXPECT_EQ(SettingsStore(named).GetInt("launched"), 2);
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
  EXPECT_EQ(Entries(), (std::vector<std::string>{"blocker", "taken", "taken.lock"})) << "no temporary file is left";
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
  // A save keeps them in the file: they may be another version's.
  store.SetInt("launched", 2);
  ASSERT_TRUE(store.Save());
  EXPECT_NE(ReadFile(path_).find("\"name\": \"x\""), std::string::npos) << ReadFile(path_);
  EXPECT_NE(ReadFile(path_).find("\"huge\": 99999999999"), std::string::npos) << ReadFile(path_);
}

// Two copies of the game on one file, each with its own changes.
TEST_F(SettingsStoreTest, ASaveWritesOnlyTheKeysThisCopyChanged) {
  {
    SettingsStore first(path_);
    first.SetFloat("soundVolume", 0.5f);
    first.SetFloat("musicVolume", 0.5f);
    ASSERT_TRUE(first.Save());
  }
  SettingsStore b(path_);  // started earlier, saves later
  SettingsStore a(path_);
  b.SetFloat("soundVolume", 0.5f);  // what its menu shows at start: no change
  a.SetFloat("soundVolume", 0.9f);
  a.DeleteKey("musicVolume");
  ASSERT_TRUE(a.Save());
  b.SetInt("launched", 1);
  ASSERT_TRUE(b.Save());
  SettingsStore after(path_);
  EXPECT_EQ(after.GetFloat("soundVolume"), 0.9f);
  EXPECT_FALSE(after.HasKey("musicVolume")) << "a deletion is a change too";
  EXPECT_EQ(after.GetInt("launched"), 1);
  EXPECT_EQ(b.GetFloat("soundVolume"), 0.9f);
  // The last to save a key wins that key.
  b.SetFloat("soundVolume", 0.2f);
  ASSERT_TRUE(b.Save());
  EXPECT_EQ(SettingsStore(path_).GetFloat("soundVolume"), 0.2f);
  // DeleteAll clears the file, other copies' keys included.
  a.DeleteAll();
  ASSERT_TRUE(a.Save());
  EXPECT_EQ(ReadFile(path_), "{}\n");
  EXPECT_TRUE(log_.empty());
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

TEST_F(SettingsStoreTest, OnlyTemporaryFilesOfEndedCopiesAreRemoved) {
  // This process is a running copy; the ended ones were started for the test.
  const std::string running = path_ + ".tmp-" + std::to_string(testing_support::ProcessId()) + "-3";
  const std::string ended = path_ + ".tmp-" + std::to_string(testing_support::EndedProcessId()) + "-1";
  const std::string other =
      (dir_ / "other.json").string() + ".tmp-" + std::to_string(testing_support::EndedProcessId()) + "-1";
  for (const std::string& f : {running, ended, other, path_ + ".tmp", path_ + ".tmp-x"}) WriteFile(f, "{}");
  SettingsStore store(path_);
  EXPECT_TRUE(fs::exists(running)) << "another copy may be writing it";
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(path_ + ".tmp-x"));
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_FALSE(fs::exists(path_ + ".tmp")) << "the fixed name older versions left";
}


TEST_F(SettingsStoreTest, ASaveReplacesTheFileItWroteBefore) {
  // Windows renames over no file by itself: the store's replace must, and leave nothing beside it.
  for (int launched = 1; launched <= 3; ++launched) {
    SettingsStore store(path_);
    EXPECT_EQ(store.GetInt("launched"), launched - 1);
    store.SetInt("launched", launched);
    ASSERT_TRUE(store.Save());
  }
  EXPECT_EQ(SettingsStore(path_).GetInt("launched"), 3);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"settings.json", "settings.json.lock"}));
  EXPECT_TRUE(log_.empty());
}

TEST_F(SettingsStoreTest, StoreWithoutFileKeepsValuesInMemory) {
  SettingsStore store("");
  store.SetInt("launched", 1);
  EXPECT_EQ(store.GetInt("launched"), 1);
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(Logged("no file"));
}

TEST_F(SettingsStoreTest, ANumberReadsAsAFloatWhicheverWayItWasWritten) {
  WriteFile(path_, R"({"squeezeThreshold": 32500, "releaseThreshold": 17500.0, "negative": -3})");
  SettingsStore store(path_);
  EXPECT_EQ(store.GetFloat("squeezeThreshold"), 32500.0f);
  EXPECT_EQ(store.GetFloat("releaseThreshold"), 17500.0f);
  EXPECT_EQ(store.GetFloat("negative"), -3.0f);
  EXPECT_EQ(store.GetInt("squeezeThreshold"), 32500);
  EXPECT_EQ(store.GetInt("releaseThreshold", -1), -1) << "a float is not an int";
  EXPECT_TRUE(log_.empty());
}

TEST_F(SettingsStoreTest, TheLargestFloatsSurviveASaveAndAnyNumberThatRoundsToAFiniteFloatIsTaken) {
  {
    SettingsStore store(path_);
    store.SetFloat("max", FLT_MAX);
    store.SetFloat("lowest", -FLT_MAX);
    store.SetFloat("tiny", FLT_TRUE_MIN);
    ASSERT_TRUE(store.Save());
  }
  SettingsStore store(path_);
  EXPECT_EQ(store.GetFloat("max"), FLT_MAX) << ReadFile(path_);
  EXPECT_EQ(store.GetFloat("lowest"), -FLT_MAX);
  EXPECT_EQ(store.GetFloat("tiny"), FLT_TRUE_MIN);
  EXPECT_TRUE(log_.empty());

  const struct {
    const char* text;
    bool taken;
    float value;
  } cases[] = {
      {"3.4028235e+38", true, FLT_MAX},
      {"-3.4028235e+38", true, -FLT_MAX},
      {"3.4028235677973362e+38", true, FLT_MAX},   // just below half a step past the largest float
      {"3.4028235677973366e+38", false, 0},        // half a step past: rounds to infinity
      {"1e39", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile(path_, std::string(R"({"v": )") + c.text + "}");
    SettingsStore read(path_);
    EXPECT_EQ(read.HasKey("v"), c.taken);
    if (c.taken) {
      EXPECT_EQ(read.GetFloat("v"), c.value);
    }
  }
}

TEST_F(SettingsStoreTest, AnOversizedFileIsSetAsideAndIgnoredKeysGetOneLine) {
  const std::string big = R"({"launched": 1, "pad": ")" + std::string(SettingsStore::kMaxFileSize, 'x') + "\"}";
  WriteFile(path_, big);
  {
    SettingsStore store(path_);
    EXPECT_FALSE(store.HasKey("launched"));
    EXPECT_EQ(ReadFile(path_ + ".damaged"), big);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("is damaged (larger than " + std::to_string(SettingsStore::kMaxFileSize) + " bytes)"), std::string::npos) << log_[0];
  }

  log_.clear();
  std::string many = R"({"launched": 1)";
  for (int i = 0; i < 3000; ++i) many += ", \"k" + std::to_string(i) + "\": \"text\"";
  WriteFile(path_, many + "}");
  SettingsStore store(path_);
  EXPECT_EQ(store.GetInt("launched"), 1);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("ignored 3000 keys in " + path_ + " that are not an int or a float: \"k0\", \"k1\""),
            std::string::npos)
      << log_[0];
  EXPECT_NE(log_[0].find(" and 2995 more"), std::string::npos) << log_[0];
}

}  // namespace
