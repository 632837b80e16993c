#include "engine/settings/durable_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace engine::durable {

namespace {

FileResult FromErrno(int err) {
  return FileResult::Failed(std::strerror(err), err == EEXIST, err == EACCES || err == EPERM);
}

// Makes a finished rename survive a power cut too; failing here loses nothing that was
// there before, so it is not reported.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileResult WriteNewFile(const std::string& path, const std::string& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return FromErrno(errno);
  int err = 0;
  for (std::size_t written = 0; written < data.size() && !err;) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n >= 0) written += static_cast<std::size_t>(n);
    else if (errno != EINTR) err = errno;
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err) return {};
  ::unlink(path.c_str());
  return FromErrno(err);
}

FileResult MoveOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return FromErrno(errno);
  SyncFolder(std::filesystem::path(to).parent_path());
  return {};
}

FileResult ReadBounded(const std::string& path, std::size_t limit, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  // Read up to the limit, and no more, whatever the file claims its size is.
  out.assign(limit, '\0');
  std::size_t got = 0;
  int err = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  return err ? FromErrno(err) : FileResult{};
}

FileLock::FileLock(const std::string& lockPath, int waitMs, FileResult& result) {
  // No link is followed: the lock file is only ever made by us.
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    result = FromErrno(errno);
    return;
  }
  handle_ = fd;
  // flock, not fcntl: its lock belongs to this open file, so two stores of one process
  // keep each other out as two processes do, and closing another descriptor keeps it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      result = {};
      return;
    }
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      result = err == EWOULDBLOCK ? FileResult::Failed("another program holds " + lockPath) : FromErrno(err);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

FileLock::~FileLock() {
  // Closing lets go of the lock.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

long ProcessId() { return static_cast<long>(::getpid()); }

bool ProcessRunning(long pid) {
  // EPERM: the process exists under another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace engine::durable
