#pragma once
// A library loaded at run time: LoadLibrary/GetProcAddress on Windows, dlopen/dlsym elsewhere.
#include <memory>
#include <string>

namespace game {

class SharedLibrary {
 public:
  // Loads the library at `path`, or returns null with `error` saying why. On Windows a bare
  // file name is looked up only in the program's folder and the system folder; elsewhere a
  // path without a slash names a file in the current folder, never one on the search path.
  static std::unique_ptr<SharedLibrary> Open(const std::string& path, std::string& error);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The exported symbol `name`, or null.
  void* Symbol(const char* name) const;
  const std::string& path() const { return path_; }

 private:
  SharedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
};

}  // namespace game
