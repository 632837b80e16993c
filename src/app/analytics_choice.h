#pragma once
// The one place where the analytics service is chosen.
#include <string>

namespace engine {
class Engine;
}

namespace app {

// Installs the service named by --analytics as the engine's analytics and history
// services, before the scene loads: "store" (the SQLite store in the per-user folder),
// "store:PATH" (the store at PATH), "trace" or "none"; empty: the store, or the trace
// when `headless`. Throws engine::InvalidOperationError for an unknown choice. A store
// that cannot be opened is logged and the run goes on without analytics.
void InstallAnalyticsService(engine::Engine& engine, const std::string& choice, bool headless);

// The database --analytics names: PATH of "store:PATH", else the per-user folder's (empty
// without a per-user folder).
std::string AnalyticsStorePath(const std::string& choice, const std::string& userFolder);

// --export-history: writes every session of the store as CSV to `csvPath` (over a file that
// is not a CSV of the history only with `force`). Returns the exit code (0, or 1 with a
// message on stderr).
int ExportHistory(const std::string& storePath, const std::string& csvPath, bool force = false);

}  // namespace app
