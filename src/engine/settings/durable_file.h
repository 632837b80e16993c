#pragma once
// What the settings store needs of the file system that each system does its own way: a
// file written and flushed to the disk, a rename that replaces and survives a power cut,
// a bounded read, and whether a process still runs. One file per system
// (durable_file_posix.cpp, durable_file_windows.cpp), chosen by the build. Paths are UTF-8.
#include <cstddef>
#include <string>

namespace engine::durable {

// How a file operation ended: `ok`, or the system's words for what went wrong.
struct FileResult {
  bool ok = true;
  bool exists = false;  // the name was taken already
  bool denied = false;  // not allowed to (permissions)
  std::string error;

  static FileResult Failed(std::string why, bool exists = false, bool denied = false) {
    return FileResult{false, exists, denied, std::move(why)};
  }
};

// Writes `data` to a new file at `path`, which must not exist yet (`exists` otherwise), and
// flushes it to the disk. A file that could not be written whole is removed.
FileResult WriteNewFile(const std::string& path, const std::string& data);

// Puts the file `from` in the place of `to`, replacing what is there, in one step that a
// crash cannot leave half done, and flushes the change to the disk. On failure `from` is
// left as it was.
FileResult MoveOver(const std::string& from, const std::string& to);

// Reads the file at `path`, but no more than `limit` bytes, into `out`.
FileResult ReadBounded(const std::string& path, std::size_t limit, std::string& out);

// This process's id, and whether the process with id `pid` is still running (true also
// when it may be, such as one of another user that may not be asked).
long ProcessId();
bool ProcessRunning(long pid);

}  // namespace engine::durable
