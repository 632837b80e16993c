// ./chomp's package check, against a stand-in dpkg-query and apt-get first on PATH.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class ChompPackages : public ::testing::Test {
 protected:
  ChompPackages()
      : dir_(fs::temp_directory_path() / ("chomp-packages-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    // sudo as a pass-through, for runs that are not root.
    Tool("sudo", "exec \"$@\"\n");
  }
  ~ChompPackages() override { fs::remove_all(dir_); }

  void Tool(const std::string& name, const std::string& body) {
    const fs::path p = dir_ / "bin" / name;
    std::ofstream(p) << "#!/usr/bin/env bash\n" << body;
    fs::permissions(p, fs::perms::owner_all);
  }
  // dpkg-query answering every package with this state.
  void Dpkg(const std::string& state) {
    Tool("dpkg-query",
         "case \"$*\" in *db:Status-Status*) echo '" + state + "' ;; *) printf 'install ok " + state + "' ;; esac\n");
  }
  // apt-get that notes each call in calls.txt, then runs `then`.
  void Apt(const std::string& then) { Tool("apt-get", "echo \"$*\" >> '" + (dir_ / "calls.txt").string() + "'\n" + then); }

  int Deps(const std::string& env = "") {
    // The check runs as a fresh machine would: not skipped by the CHOMP_NO_INSTALL of this test run.
    const std::string cmd = "cd '" + dir_.string() + "' && env -u CHOMP_NO_INSTALL -u CHOMP_APT_LOCK_WAIT PATH='" +
                            (dir_ / "bin").string() + "':\"$PATH\" " + env + " bash '" + CHOMP_SOURCE_DIR + "/chomp' deps > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const std::string& file) const {
    std::ifstream in(dir_ / file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(ChompPackages, PackagesThatDpkgHasInPlaceAreNotInstalledAgain) {
  for (const char* state : {"installed", "triggers-pending", "triggers-awaited", "half-configured"}) {
    Dpkg(state);
    Apt("exit 0\n");
    fs::remove(dir_ / "calls.txt");
    EXPECT_EQ(Deps(), 0) << state << ": " << Read("err.txt");
    EXPECT_FALSE(fs::exists(dir_ / "calls.txt")) << state << " counted as missing: " << Read("calls.txt");
  }
  Dpkg("config-files");
  Apt("exit 0\n");
  EXPECT_EQ(Deps(), 0) << Read("err.txt");
  EXPECT_NE(Read("calls.txt").find("install -y"), std::string::npos) << "a removed package is installed";
}

TEST_F(ChompPackages, AHeldLockIsWaitedForAndThenExplained) {
  Dpkg("not-installed");
  const std::string held = "echo 'E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)' >&2\n"
                           "exit 100\n";
  Apt(held);
  EXPECT_EQ(Deps("CHOMP_APT_LOCK_WAIT=0"), 1);
  const std::string err = Read("err.txt");
  EXPECT_NE(err.find("Could not get lock"), std::string::npos) << err;
  EXPECT_NE(err.find("CHOMP_NO_INSTALL=1 ./chomp deps"), std::string::npos) << err;

  // Released while chomp waits: the second try goes through.
  fs::remove(dir_ / "calls.txt");
  Apt("[ -f '" + (dir_ / "once").string() + "' ] && exit 0\ntouch '" + (dir_ / "once").string() + "'\n" + held);
  EXPECT_EQ(Deps("CHOMP_APT_LOCK_WAIT=30"), 0) << Read("err.txt");
  EXPECT_NE(Read("err.txt").find("chomp: apt is busy"), std::string::npos) << Read("err.txt");
  EXPECT_NE(Read("calls.txt").find("install -y"), std::string::npos);
}

}  // namespace
