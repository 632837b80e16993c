/*
 * Loads a library at run time and keeps its handle for the life of a SharedLibrary object. Open
 * turns a path into a handle or an error text, Symbol looks up exports through that handle, and
 * the destructor unloads it, so a pointer from Symbol must not be used once the object is gone.
 * The platform decides which of two implementations is built behind the same interface.
 */
#include "game/device/bridge/shared_library.h"

#ifdef _WIN32
#include <windows.h>

#include <system_error>
#else
#include <dlfcn.h>
#endif

namespace game {

#ifdef _WIN32

namespace {
std::wstring Widen(const std::string& utf8) {
  // MultiByteToWideChar fails on a zero length, so empty text is answered here.
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}
}  // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& path, std::string& error) {
  // A bare name never comes from the current folder or PATH: a library planted there must
  // not be picked up. A path names its file.
  const bool bare = path.find_first_of("\\/:") == std::string::npos;
  const DWORD flags = bare ? (LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32) : 0;
  HMODULE h = LoadLibraryExW(Widen(path).c_str(), nullptr, flags);
  if (!h) {
    // Read first, before another system call can overwrite the thread's last error.
    const DWORD code = GetLastError();
    std::string why = std::system_category().message(static_cast<int>(code));
    // System messages usually end in a full stop and a line break, which would split the sentence
    // built below.
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.' || why.back() == ' '))
      why.pop_back();
    error = "Cannot load " + path + ": " + why + " (error " + std::to_string(code) + ")";
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(reinterpret_cast<void*>(h), path));
}

SharedLibrary::~SharedLibrary() { FreeLibrary(reinterpret_cast<HMODULE>(handle_)); }

void* SharedLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
}

#else

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "Cannot load a library from an empty path";
    return nullptr;
  }
  // dlopen searches the library path for a bare name; the user named a file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW resolves undefined functions here, so a missing dependency fails the load and not a
  // later call.
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    error = "Cannot load " + path + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(h, path));
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

#endif

}  // namespace game
