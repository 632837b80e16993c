// What only a POSIX system can show: symbolic and hard links that anyone may make.
#include <gmock/gmock.h>

#include "analytics_store_fixture.h"

namespace {
using namespace store_test;

TEST_F(StoreTest, AnExportNeverWritesOverTheStoreThroughALink) {
  auto store = Open();
  const std::int64_t id = store->BeginSession(Session(0, "desk"));
  store->EndSession(id, Session(9, "desk"));
  fs::create_symlink(path, dir / "link-to-store.csv");
  fs::create_hard_link(path, dir / "hard-link.csv");
  std::string error;
  for (const std::string& onto : {path, (dir / "link-to-store.csv").string(), (dir / "hard-link.csv").string()}) {
    SCOPED_TRACE(onto);
    EXPECT_FALSE(game::ExportHistoryCsv(*store, onto, error, nullptr, /*force=*/true));
    EXPECT_THAT(error, ::testing::HasSubstr("it is the history's own database"));
  }
  store.reset();
  store = Open();
  EXPECT_EQ(store->ReadRecent(5).finishedRuns, 1) << "the history is still there";
}

TEST_F(StoreTest, ALinkPlantedAtATemporaryNameIsNeverWrittenThrough) {
  auto store = Open();
  const fs::path victim = dir / "victim.txt";
  std::ofstream(victim, std::ios::binary) << "keep me";
  const std::string out = (dir / "out.csv").string();
  // The fixed name of older versions, and the first fresh names this process would take.
  fs::create_symlink(victim, out + ".tmp");
  for (int n = 1; n <= 4; ++n)
    fs::create_symlink(victim, out + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n));
  std::string error;
  ASSERT_TRUE(game::ExportHistoryCsv(*store, out, error)) << error;
  EXPECT_EQ(Read(victim), "keep me");
  EXPECT_THAT(Read(out), ::testing::StartsWith("id,started,ended,build,"));
}

}  // namespace
