/*
 * Gives a store test a folder of its own under the system's temporary directory, a clock that the
 * test moves by hand and a list of the log lines written meanwhile. SetUp empties the folder and
 * redirects the log before a test opens a store, and TearDown undoes both. Session builds run
 * records with known values, which tests compare with what the store gives back.
 */
#pragma once
// Shared by the store's tests on every system and those on POSIX systems only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/analytics/analytics_store.h"

namespace store_test {
namespace fs = std::filesystem;
using R = engine::AnalyticsResult;

struct StoreTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("chomp-store-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string path = (dir / "history" / "analytics.db").string();
  std::int64_t now = 1767225600000;  // 2026-01-01T00:00:00Z
  std::vector<std::string> lines;

  void SetUp() override {
    fs::remove_all(dir);
    engine::SetLogToStderr(false);
    engine::SetLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    // The sink captures this fixture, so it has to go before the fixture does.
    engine::SetLogSink({});
    engine::SetLogToStderr(true);
    fs::remove_all(dir);
  }
  std::shared_ptr<game::AnalyticsStore> Open() {
    std::string error;
    // The clock reads now at the time of the call, so a change to now reaches a store that is
    // already open.
    auto store = game::AnalyticsStore::Open(path, error, [this] { return now; });
    EXPECT_TRUE(store) << error;
    return store;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

inline game::SessionRecord Session(int score, const std::string& tag) {
  game::SessionRecord s;
  s.buildTag = tag;
  s.score = s.timesEaten = score;
  s.timesJumped = 7;
  s.stageReached = 2;
  s.secondsPlayed = 61.25;
  return s;
}

}  // namespace store_test
