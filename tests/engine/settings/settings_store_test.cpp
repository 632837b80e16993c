#include "engine/settings/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <functional>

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

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// Runs `body` in a child process without root's right to read and write anything
// (as "nobody" when the tests run as root), and returns what it returned.
std::string Unprivileged(const fs::path& folder, const std::function<std::string()>& body) {
  if (geteuid() != 0) return body();
  const uid_t nobody = 65534;
  for (const auto& e : fs::recursive_directory_iterator(folder)) lchown(e.path().c_str(), nobody, nobody);
  lchown(folder.c_str(), nobody, nobody);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    std::string result = setgid(nobody) == 0 && setuid(nobody) == 0 ? body() : "could not drop root";
    if (write(pipeEnds[1], result.data(), result.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string result;
  char buf[512];
  for (ssize_t n; (n = read(pipeEnds[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  waitpid(pid, nullptr, 0);
  return result;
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

  // The names in the test's folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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

  // Someone else wrote the file: the store's values go back in.
  std::ofstream(path_) << "{\"soundVolume\": 0.9}\n";
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(path_).GetFloat("soundVolume"), 0.25f);
  fs::remove(path_);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(SettingsStore(path_).GetFloat("soundVolume"), 0.25f);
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
  EXPECT_EQ(Entries(), (std::vector<std::string>{"blocker", "taken"})) << "no temporary file is left";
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
    EXPECT_NE(log_[0].find("is damaged (larger than 65536 bytes)"), std::string::npos) << log_[0];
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

TEST_F(SettingsStoreTest, OnlyTemporaryFilesOfEndedCopiesAreRemoved) {
  const std::string running = path_ + ".tmp-" + std::to_string(getppid()) + "-3";
  const std::string ended = path_ + ".tmp-" + std::to_string(EndedProcess()) + "-1";
  const std::string other = (dir_ / "other.json").string() + ".tmp-" + std::to_string(EndedProcess()) + "-1";
  for (const std::string& f : {running, ended, other, path_ + ".tmp", path_ + ".tmp-x"}) WriteFile(f, "{}");
  SettingsStore store(path_);
  EXPECT_TRUE(fs::exists(running)) << "another copy may be writing it";
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(path_ + ".tmp-x"));
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_FALSE(fs::exists(path_ + ".tmp")) << "the fixed name older versions left";
}

TEST_F(SettingsStoreTest, TwoRunningCopiesLoseNoSave) {
  // Each copy starts up (loading) and saves again and again, as "play again" does.
  auto run = [&](const char* key) {
    int failed = 0;
    for (int i = 0; i < 150; ++i) {
      SettingsStore store(path_);
      store.SetInt(key, i);
      if (!store.Save()) ++failed;
    }
    return failed;
  };
  const pid_t child = fork();
  if (child == 0) _exit(std::min(run("second"), 100));
  const int failedHere = run("first");
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(failedHere, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed in the other copy";
  EXPECT_FALSE(Logged("damaged"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsStoreTest, ASymlinkedFileKeepsItsLink) {
  fs::create_directories(dir_ / "real");
  const fs::path target = dir_ / "real" / "mine.json";
  fs::create_symlink("real/mine.json", path_);  // a link that leads nowhere yet
  {
    SettingsStore store(path_);
    store.SetInt("launched", 1);
    ASSERT_TRUE(store.Save());
  }
  ASSERT_TRUE(fs::is_symlink(path_));
  EXPECT_NE(ReadFile(target).find("\"launched\": 1"), std::string::npos);
  {
    SettingsStore store(path_);
    EXPECT_EQ(store.GetInt("launched"), 1);
    store.SetInt("launched", 2);
    ASSERT_TRUE(store.Save());
  }
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(SettingsStore(target.string()).GetInt("launched"), 2);
  EXPECT_TRUE(log_.empty());
}

TEST_F(SettingsStoreTest, APermissionErrorIsReportedAsSuchAndTheFileLeftAlone) {
  WriteFile(path_, R"({"launched": 1})");
  ASSERT_EQ(chmod(path_.c_str(), 0), 0);
  fs::create_directories(dir_ / "closed");
  ASSERT_EQ(chmod((dir_ / "closed").c_str(), 0555), 0);
  const std::string result = Unprivileged(dir_, [&] {
    std::string out;
    log_.clear();
    SettingsStore store(path_);
    store.SetInt("launched", 5);
    if (store.Save()) out += "saved over the unreadable file; ";
    for (auto& l : log_) out += l + "\n";
    SettingsStore nested((dir_ / "closed" / "sub" / "settings.json").string());
    nested.SetInt("launched", 1);
    if (nested.Save()) out += "saved in a closed folder; ";
    if (!log_.empty()) out += log_.back();
    return out;
  });
  chmod(path_.c_str(), 0644);
  EXPECT_EQ(ReadFile(path_), R"({"launched": 1})");
  EXPECT_FALSE(fs::exists(path_ + ".damaged"));
  EXPECT_EQ(result.find("damaged"), std::string::npos) << result;
  EXPECT_NE(result.find("Settings: cannot read " + path_ + " (Permission denied)"), std::string::npos) << result;
  EXPECT_NE(result.find("Settings: not saved: " + path_ + " could not be read (Permission denied)"), std::string::npos)
      << result;
  EXPECT_NE(result.find("Settings: could not create the folder " + (dir_ / "closed" / "sub").string() +
                        ": Permission denied"),
            std::string::npos)
      << result;
}

}  // namespace
