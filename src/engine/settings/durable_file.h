#pragma once
// What the settings store and the history export need of the file system that each system
// does its own way: a file written and flushed to the disk, a rename that replaces and
// survives a power cut, a bounded read, an advisory lock, and whether a process still runs.
// One file per system (durable_file_posix.cpp, durable_file_windows.cpp), chosen by the
// build; what every system shares is in durable_file.cpp. Paths are UTF-8.
#include <cstddef>
#include <filesystem>
#include <string>

namespace engine::durable {

// How a file operation ended: `ok`, or the system's words for what went wrong.
struct FileResult {
  bool ok = true;
  bool exists = false;  // the name was taken already
  bool denied = false;  // not allowed to (permissions)
  std::string error;
  bool replacing = false;  // ReplaceFile: the file was written, the rename over the old one failed

  static FileResult Failed(std::string why, bool exists = false, bool denied = false) {
    return FileResult{false, exists, denied, std::move(why), false};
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

// An advisory lock on a lock file of its own (made when missing, never removed, so two
// processes never lock two different files of one name). Held until it goes; a process
// that dies lets go of it too. Only processes that take the same lock are kept out.
class FileLock {
 public:
  // Waits up to `waitMs` for the lock; `result` says why it was not had.
  FileLock(const std::string& lockPath, int waitMs, FileResult& result);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return held_; }

 private:
  long long handle_ = -1;
  bool held_ = false;
};

// The file a path names, through any symbolic links: writing replaces that file and
// leaves the links. A link that leads nowhere names the file it would lead to.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

// Puts `data` in the place of `target` (the file itself, not a link to it): written to a
// temporary file of its own beside it ("<target>.tmp-<pid>-<n>", made with exclusive
// creation, so a file or link planted at such a name is never written through), flushed,
// and renamed over `target`, so a crash leaves the old file or the new one. `temp` is the
// temporary name last tried; `replacing` tells a failed rename from a failed write.
FileResult ReplaceFile(const std::filesystem::path& target, const std::string& data, std::string& temp);

// Removes the temporary files of ReplaceFile beside `file` that no running process is
// writing: those of processes that have ended and, with `oldFixedName`, the fixed
// "<file>.tmp" that older versions of the settings store used.
void RemoveStaleTemporaries(const std::filesystem::path& file, bool oldFixedName = false);

}  // namespace engine::durable
