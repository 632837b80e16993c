#pragma once
#include <functional>
#include <string_view>

namespace engine {

// Plain text lines without levels. SetLogEnabled(false) switches every line off.
void Log(std::string_view line);
void SetLogEnabled(bool enabled);
bool LogEnabled();

// Where lines go besides stderr (the trace, a test's capture). One sink at a time;
// an empty function removes it. Lines reach the sink only while logging is enabled.
using LogSink = std::function<void(std::string_view)>;
void SetLogSink(LogSink sink);
// Whether lines are also printed to stderr (on by default; tests switch it off).
void SetLogToStderr(bool enabled);

}  // namespace engine
