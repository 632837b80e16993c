/*
 * Does the file, lock and process work through the Win32 API. UTF-8 paths are widened before they
 * reach a call, and failed calls come back as a FileResult carrying the system's text. Reads and
 * writes go in chunks because one call counts its bytes in a DWORD. Plain file handles close at
 * the end of their scope, while a FileLock keeps its handle until it is destroyed.
 */
#include "engine/settings/durable_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace engine::durable {

namespace {

std::wstring Wide(const std::string& utf8) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text returns early.
  if (utf8.empty()) return {};
  // This first call only measures. The length is passed explicitly, so n counts no terminator.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// Trims the line break and full stop that system messages end with, so the text fits inside a
// longer message.
FileResult FromError(DWORD err) {
  std::string text = std::system_category().message(static_cast<int>(err));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return FileResult::Failed(text, err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS,
                            err == ERROR_ACCESS_DENIED);
}

// Closes the handle it is given when it goes.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

FileResult WriteNewFile(const std::string& path, const std::string& data) {
  const std::wstring wide = Wide(path);
  DWORD err = 0;
  {
    // CREATE_NEW fails when the name is taken, which FromError reports as `exists`. Share mode 0
    // keeps others from opening the file until it is written and closed.
    Handle file{CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return FromError(GetLastError());
    for (std::size_t written = 0; written < data.size() && !err;) {
      // At most 1 GiB a call: 2.5 GiB goes out as 1, 1 and 0.5.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - written, 1u << 30));
      DWORD n = 0;
      if (!WriteFile(file.h, data.data() + written, chunk, &n, nullptr)) err = GetLastError();
      written += n;
    }
    // Flushed before the file is reported as written, so a rename that follows does not put
    // unflushed data in the old file's place.
    if (!err && !FlushFileBuffers(file.h)) err = GetLastError();
  }
  if (!err) return {};
  // Closed above: Windows removes no file that is still open.
  DeleteFileW(wide.c_str());
  return FromError(err);
}

FileResult MoveOver(const std::string& from, const std::string& to) {
  // WRITE_THROUGH: the call returns once the move is on the disk.
  if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return FromError(GetLastError());
  return {};
}

FileResult ReadBounded(const std::string& path, std::size_t limit, std::string& out) {
  // Others may go on reading, writing or replacing it meanwhile, as on other systems.
  Handle file{CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return FromError(GetLastError());
  // The whole limit is allocated up front, then cut to what was read. After an error `out` still
  // holds the bytes read before it.
  out.assign(limit, '\0');
  std::size_t got = 0;
  DWORD err = 0;
  while (got < out.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - got, 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(file.h, out.data() + got, chunk, &n, nullptr)) err = GetLastError();
    // A successful read of zero bytes is the end of the file.
    if (err || n == 0) break;
    got += n;
  }
  out.resize(got);
  return err ? FromError(err) : FileResult{};
}

FileLock::FileLock(const std::string& lockPath, int waitMs, FileResult& result) {
  // Sharing everything lets rivals open the file too, so they meet at LockFileEx instead of
  // failing here.
  HANDLE h = CreateFileW(Wide(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    result = FromError(GetLastError());
    return;
  }
  // From here the destructor closes the handle, even if the lock is never obtained.
  handle_ = static_cast<long long>(reinterpret_cast<std::intptr_t>(h));
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(waitMs < 0 ? 0 : waitMs);
  for (;;) {
    // Offset zero and length 1 lock the first byte, which may lie past the end of an empty file.
    // Every taker must lock this same range.
    OVERLAPPED at{};
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      held_ = true;
      result = {};
      return;
    }
    const DWORD err = GetLastError();
    // Only a lock held elsewhere is worth waiting for. The deadline is checked after a try, so a
    // wait of 0 still tries once.
    if (err != ERROR_LOCK_VIOLATION || GetTickCount64() >= deadline) {
      result = err == ERROR_LOCK_VIOLATION ? FileResult::Failed("another program holds " + lockPath) : FromError(err);
      return;
    }
    Sleep(1);
  }
}

FileLock::~FileLock() {
  // Closing the handle lets go of the lock.
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle_)));
}

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessRunning(long pid) {
  // long is 32 bits here: any positive one is a DWORD.
  if (pid <= 0) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // Access denied: it exists under another user.
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  // An ended process can still be opened while someone holds a handle to it, so the exit code
  // decides.
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

}  // namespace engine::durable
