#pragma once
// What tests need of the system, the same on Linux and on Windows: the process id, a
// temporary folder of their own, environment variables, and starting a program with
// arguments that reach it as they are (JSON with quotes and spaces included).
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

#ifdef _WIN32
inline std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

inline std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}
#endif

inline long ProcessId() {
#ifdef _WIN32
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(::getpid());
#endif
}

// The variable's value, or nothing when it is not set. Read through the system on Windows,
// where the C runtime's copy of the environment lags behind SetEnvironmentVariable.
inline std::optional<std::string> GetEnv(const std::string& name) {
#ifdef _WIN32
  const std::wstring wname = Wide(name);
  const DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring value(n, L'\0');
  value.resize(GetEnvironmentVariableW(wname.c_str(), value.data(), n));
  return Narrow(value);
#else
  const char* v = std::getenv(name.c_str());
  return v ? std::optional<std::string>(v) : std::nullopt;
#endif
}

// The id of a process that has ended (started for this and waited for).
inline long EndedProcessId() {
#ifdef _WIN32
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION info{};
  std::wstring line = L"cmd.exe /c exit 0";
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &start, &info))
    return -1;
  WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return static_cast<long>(info.dwProcessId);
#else
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return static_cast<long>(pid);
#endif
}

// A settings file path of this process's own in the temporary folder, a new one each call:
// "PREFIX-PID-N.json", with nothing at it.
inline std::string FreshSettingsPath(const std::string& prefix) {
  static std::atomic<int> n{0};
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      (prefix + "-" + std::to_string(ProcessId()) + "-" + std::to_string(n++) + ".json");
  // An earlier process of the same id may have left one (wine gives the same ids run after run).
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return path.string();
}

// Sets a variable for this process and the programs it starts; nullopt removes it.
inline void SetEnv(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // The C runtime keeps a copy of its own (getenv reads it); it goes first, since it also sets
  // the system's, and the system's (which SDL and started programs read) is then set as UTF-8.
  _wputenv_s(Wide(name).c_str(), value ? Wide(*value).c_str() : L"");
  SetEnvironmentVariableW(Wide(name).c_str(), value ? Wide(*value).c_str() : nullptr);
#else
  if (value) ::setenv(name.c_str(), value->c_str(), 1);
  else ::unsetenv(name.c_str());
#endif
}

// Sets variables for as long as it lives, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(std::vector<std::pair<std::string, std::optional<std::string>>> values) {
    for (auto& [name, value] : values) {
      saved_.emplace_back(name, GetEnv(name));
      SetEnv(name, value);
    }
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SetEnv(it->first, it->second);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A new, empty folder under the system's temporary folder, named after `what`, this
// process and a count; removed with everything in it when it goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& what) {
    static std::atomic<int> made{0};
    for (;;) {
      path_ = std::filesystem::temp_directory_path() /
              ("chomp-" + what + "-" + std::to_string(ProcessId()) + "-" + std::to_string(made++));
      std::error_code ec;
      if (std::filesystem::create_directory(path_, ec)) break;
      if (ec) throw std::filesystem::filesystem_error("cannot make a temporary folder", path_, ec);
    }
  }
  ~TempFolder() {
    std::error_code ec;
    if (!keep) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  bool keep = false;

 private:
  std::filesystem::path path_;
};

// How to start a program: its arguments (each reaches it as one argument, whatever it holds),
// its working folder, variables to set or remove, and files for its output.
struct Process {
  std::string program;
  std::vector<std::string> args;
  std::filesystem::path folder;
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::filesystem::path out, err;
};

#ifdef _WIN32
// One argument as the C runtime's parser reads it back: quoted, with backslashes before a
// quote doubled and the quote escaped.
inline std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

inline HANDLE OpenForChild(const std::filesystem::path& file, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (file.empty())
    return CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
  return CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

// Runs the program to its end; its exit status, or -1 when it could not start or was killed.
inline int RunProcess(const Process& p) {
#ifdef _WIN32
  std::wstring line = QuoteArgument(Wide(p.program));
  for (const std::string& a : p.args) line += L" " + QuoteArgument(Wide(a));
  // The child's environment: ours with the changes; the block is NAME=VALUE\0...\0.
  std::vector<std::pair<std::wstring, std::wstring>> vars;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* v = block; *v; v += wcslen(v) + 1) {
      const std::wstring entry = v;
      const std::size_t eq = entry.find(L'=', 1);
      if (eq != std::wstring::npos) vars.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : p.env) {
    const std::wstring wname = Wide(name);
    std::erase_if(vars, [&](const auto& v) { return _wcsicmp(v.first.c_str(), wname.c_str()) == 0; });
    if (value) vars.emplace_back(wname, Wide(*value));
  }
  std::wstring block;
  for (const auto& [name, value] : vars) block += name + L"=" + value + L'\0';
  block += L'\0';

  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = OpenForChild({}, false);
  start.hStdOutput = OpenForChild(p.out, true);
  start.hStdError = OpenForChild(p.err, true);
  PROCESS_INFORMATION info{};
  const std::wstring folder = p.folder.empty() ? std::wstring() : p.folder.wstring();
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                      block.data(), folder.empty() ? nullptr : folder.c_str(), &start, &info);
  for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError})
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!started) return -1;
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  const bool got = GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return got ? static_cast<int>(code) : -1;
#else
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<std::string> vars;
  for (char** v = environ; *v; ++v) {
    const std::string entry = *v;
    const std::string name = entry.substr(0, entry.find('='));
    bool changed = false;
    for (const auto& change : p.env) changed = changed || change.first == name;
    if (!changed) vars.push_back(entry);
  }
  for (const auto& [name, value] : p.env)
    if (value) vars.push_back(name + "=" + *value);
  std::vector<char*> envp, argv{const_cast<char*>(p.program.c_str())};
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  for (const std::string& a : p.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string out = p.out.empty() ? "/dev/null" : p.out.string();
  const std::string err = p.err.empty() ? "/dev/null" : p.err.string();

  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!p.folder.empty() && ::chdir(p.folder.c_str()) != 0) ::_exit(127);
    const int in = ::open("/dev/null", O_RDONLY);
    const int to1 = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int to2 = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || to1 < 0 || to2 < 0 || ::dup2(in, 0) < 0 || ::dup2(to1, 1) < 0 || ::dup2(to2, 2) < 0) ::_exit(127);
    ::execve(p.program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

}  // namespace testing_support
