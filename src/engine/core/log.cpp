/*
 * Sends each line to stderr and to one optional sink, both behind a single switch kept in
 * file-wide state.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {
bool g_enabled = true;
bool g_stderr = true;
LogSink& Sink() {
  static LogSink sink;
  return sink;
}
}  // namespace

void Log(std::string_view line) {
  if (!g_enabled) return;
  // The explicit length is needed because a string_view need not end in a null.
  if (g_stderr) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  if (auto& sink = Sink()) sink(line);
}

void SetLogEnabled(bool enabled) { g_enabled = enabled; }
bool LogEnabled() { return g_enabled; }
void SetLogSink(LogSink sink) { Sink() = std::move(sink); }
void SetLogToStderr(bool enabled) { g_stderr = enabled; }

}  // namespace engine
