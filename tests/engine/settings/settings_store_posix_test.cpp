// What only a POSIX system can show: processes forked from the test, symbolic links that
// anyone may make, and permissions a root test gives up.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/settings/settings_store.h"
#include "settings_store_fixture.h"

using engine::SettingsStore;
using namespace settings_test;

namespace {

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

// Two copies that stay up, each saving its own key again and again: after every save the
// file holds that copy's last value, and once both have made their n-th save it holds both.
// The copies start each round together, so their saves still meet at the lock every time;
// without the rounds one copy could keep the lock for all of its saves in a row (the lock
// is retaken at once), and on a loaded machine that outlasts the other's wait for it.
TEST_F(SettingsStoreTest, TwoRunningCopiesKeepEachOthersKeys) {
  constexpr int kSaves = 150;
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  // Each round: save, read it back, then wait for the other copy's save of the same round
  // and find its value in the file too. A copy that ends early ends the other's rounds.
  auto run = [&](const char* key, const char* other, int send, int receive) {
    SettingsStore store(path_);
    int lost = 0;
    for (int i = 1; i <= kSaves; ++i) {
      store.SetInt(key, i);
      if (!store.Save() || SettingsStore(path_).GetInt(key) != i) ++lost;
      char token = 0;
      if (write(send, &token, 1) != 1 || read(receive, &token, 1) != 1) return lost + kSaves - i + 1;
      if (SettingsStore(path_).GetInt(other) < i) ++lost;
    }
    return lost;
  };
  const pid_t child = fork();
  if (child == 0) {
    close(toChild[1]);
    close(toParent[0]);
    _exit(std::min(run("second", "first", toParent[1], toChild[0]), 100));
  }
  close(toChild[0]);
  close(toParent[1]);
  const int lostHere = run("first", "second", toChild[1], toParent[0]);
  close(toChild[1]);
  close(toParent[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(lostHere, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "saves of the other copy that the file lost";
  const SettingsStore after(path_);
  EXPECT_EQ(after.GetInt("first"), kSaves);
  EXPECT_EQ(after.GetInt("second"), kSaves);
  EXPECT_FALSE(Logged("damaged"));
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
  EXPECT_EQ(Entries(), (std::vector<std::string>{"settings.json", "settings.json.lock"}));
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
