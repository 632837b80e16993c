/*
 * Turns the text of --analytics into installed services and exports the stored history. The text
 * is split into a name and an argument at its first colon, and an empty one is first replaced by a
 * default that depends on headless. The trace installs two separate objects for analytics and
 * history, while the store is one object serving as both. Bad choices throw, but a default store
 * that can't be had only logs and installs nothing.
 */
#include "app/analytics_choice.h"

#include <iostream>
#include <memory>

#include "engine/analytics/queued_analytics.h"
#include "engine/engine.h"
#if CHOMP_ANALYTICS_STORE
#include "game/analytics/analytics_store.h"
#endif
#include "game/analytics/play_history.h"

namespace app {
namespace {

constexpr const char* kDatabaseName = "analytics.db";

void Split(const std::string& choice, std::string& name, std::string& argument) {
  // Without a colon, find gives npos and substr(0, npos) is the whole text. Later colons stay in
  // the argument: "store:a:b" gives "store" and "a:b".
  const auto colon = choice.find(':');
  name = choice.substr(0, colon);
  argument = colon == std::string::npos ? "" : choice.substr(colon + 1);
}

}  // namespace

std::string AnalyticsStorePath(const std::string& choice, const std::string& userFolder) {
  std::string name, argument;
  Split(choice, name, argument);
  // Other choices, "trace" and the empty text among them, fall through to the per-user database,
  // so an export works whichever service is named.
  if (name == "store" && !argument.empty()) return argument;
  // The two are joined as they are, so userFolder must end in its own separator.
  return userFolder.empty() ? "" : userFolder + kDatabaseName;
}

void InstallAnalyticsService(engine::Engine& engine, const std::string& choice, bool headless) {
  const std::string wanted = choice.empty() ? (headless ? "trace" : "store") : choice;
  std::string name, argument;
  Split(wanted, name, argument);
  if ((name == "trace" || name == "none") && !argument.empty())
    throw engine::InvalidOperationError("--analytics " + name + " takes no argument, found " + argument);

  if (name == "none") {
    engine::Log("Analytics: none");
    return;
  }
  if (name == "trace") {
    engine::InstallAnalytics(engine, std::make_shared<engine::TraceAnalyticsService>(engine));
    game::InstallHistory(engine, std::make_shared<game::TracePlayHistory>(engine));
    engine::Log("Analytics: the trace");
    return;
  }
  if (name != "store")
    throw engine::InvalidOperationError("Unknown analytics service: " + wanted + " (known: store, store:PATH, trace, none)");

#if !CHOMP_ANALYTICS_STORE
  // The store is SQLite, which this build (the browser's) has not.
  if (!argument.empty()) throw engine::InvalidOperationError("--analytics store: this build has no local store");
  engine::Log("Analytics: this build has no local store; playing on without analytics");
#else
  const std::string folder = engine.platform().UserDataFolder();
  // Only the default needs the folder; with store:PATH an empty folder doesn't matter.
  if (argument.empty() && folder.empty()) {
    // Like the settings: without a per-user folder nothing is kept.
    engine::Log("Analytics: no per-user folder, so no store this run");
    return;
  }
  const std::string path = AnalyticsStorePath(wanted, folder);
  std::string error;
  std::shared_ptr<game::AnalyticsStore> store = game::AnalyticsStore::Open(path, error);
  if (!store) {
    // Asked for by path: say so and stop. The default: play on without analytics.
    if (!argument.empty()) throw engine::InvalidOperationError("--analytics store: " + error);
    engine::Log("Analytics: no store (" + error + "); playing on without analytics");
    return;
  }
  // Both services share ownership of the same store, so it lives until the last of them lets go.
  engine::InstallAnalytics(engine, std::shared_ptr<engine::AnalyticsService>(store));
  game::InstallHistory(engine, std::shared_ptr<game::PlayHistory>(store));
  engine::Log("Analytics: " + std::string(store->Description()));
#endif
}

int ExportHistory(const std::string& storePath, const std::string& csvPath, bool force) {
  // AnalyticsStorePath gives an empty path when there is neither a named database nor a per-user
  // folder.
  if (storePath.empty()) {
    std::cerr << "chimera-chomp: --export-history: no per-user folder; name the database with --analytics store:PATH\n";
    return 1;
  }
#if !CHOMP_ANALYTICS_STORE
  (void)storePath;
  (void)csvPath;
  (void)force;
  std::cerr << "chimera-chomp: --export-history: this build has no local store\n";
  return 1;
#else
  std::string error;
  std::shared_ptr<game::AnalyticsStore> store = game::AnalyticsStore::Open(storePath, error);
  if (!store) {
    std::cerr << "chimera-chomp: --export-history: cannot open the history: " << error << "\n";
    return 1;
  }
  int rows = 0;
  // Failure is reported through error and the exit code, so the row count is printed only after
  // success.
  if (!game::ExportHistoryCsv(*store, csvPath, error, &rows, force)) {
    std::cerr << "chimera-chomp: --export-history: " << error << "\n";
    return 1;
  }
  std::cout << "Wrote " << rows << (rows == 1 ? " run" : " runs") << " to " << csvPath << "\n";
  return 0;
#endif
}

}  // namespace app
