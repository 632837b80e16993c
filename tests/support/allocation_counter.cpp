// The counting global allocator of the test and benchmark executables that count.
//
// malloc itself is counted (libraries written in C, SDL among them, allocate through it, and
// operator new ends there too), except under the address sanitizer, which owns malloc: there
// only operator new is counted.
#include "support/allocation_counter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <new>

// Call sites and malloc itself are seen only through glibc (its backtrace, dladdr and
// __libc_malloc); elsewhere (Windows) operator new is counted and no sites are kept.
#if defined(__GLIBC__)
#include <dlfcn.h>
#include <execinfo.h>
#define CHOMP_CALL_SITES 1
#else
#define CHOMP_CALL_SITES 0
#define CHOMP_COUNT_MALLOC 0
#endif

#if defined(CHOMP_COUNT_MALLOC)
#elif defined(__SANITIZE_ADDRESS__)
#define CHOMP_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHOMP_COUNT_MALLOC 0
#endif
#endif
#ifndef CHOMP_COUNT_MALLOC
#define CHOMP_COUNT_MALLOC 1
#endif

namespace testing_support {
std::atomic<long>& AllocationCount() {
  static std::atomic<long> n{0};
  return n;
}
std::atomic<bool>& AllocationCounting() {
  static std::atomic<bool> on{false};
  return on;
}

namespace {
// Call sites, kept in a fixed table: recording one must not allocate.
constexpr int kDepth = 12;
constexpr int kSites = 512;
struct Site {
  void* frames[kDepth];
  int depth = 0;
  long count = 0;
};
Site g_sites[kSites];
int g_siteCount = 0;
Site g_savedSites[kSites];
int g_savedSiteCount = 0;
long g_unrecorded = 0;
std::atomic<bool> g_recording{false};
[[maybe_unused]] thread_local bool t_inside = false;

void Record() {
#if CHOMP_CALL_SITES
  if (!g_recording.load(std::memory_order_relaxed) || t_inside) return;
  t_inside = true;
  void* frames[kDepth + 2];
  const int n = backtrace(frames, kDepth + 2);
  // The first two frames are this function and the allocator.
  const int depth = std::max(0, n - 2);
  bool found = false;
  for (int i = 0; i < g_siteCount && !found; ++i)
    if (g_sites[i].depth == depth && std::equal(frames + 2, frames + 2 + depth, g_sites[i].frames)) {
      ++g_sites[i].count;
      found = true;
    }
  if (!found) {
    if (g_siteCount < kSites) {
      Site& s = g_sites[g_siteCount++];
      std::copy(frames + 2, frames + 2 + depth, s.frames);
      s.depth = depth;
      s.count = 1;
    } else {
      ++g_unrecorded;
    }
  }
  t_inside = false;
#endif
}

inline void Count() {
  if (!AllocationCounting().load(std::memory_order_relaxed)) return;
  AllocationCount().fetch_add(1, std::memory_order_relaxed);
  Record();
}

// "function (library)" for a return address.
void Describe(void* address, char* out, std::size_t size) {
#if !CHOMP_CALL_SITES
  std::snprintf(out, size, "%p", address);
#else
  Dl_info info{};
  if (!dladdr(address, &info)) {
    std::snprintf(out, size, "%p", address);
    return;
  }
  const char* library = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
  library = library ? library + 1 : (info.dli_fname ? info.dli_fname : "?");
  if (!info.dli_sname && info.dli_fname) {
    // Not exported: the debug information knows it (addr2line, with the offset in the file).
    char command[1024];
    std::snprintf(command, sizeof command, "addr2line -f -C -e '%s' %#lx 2>/dev/null", info.dli_fname,
                  static_cast<unsigned long>(static_cast<char*>(address) - static_cast<char*>(info.dli_fbase) - 1));
    char function[300] = "", line[300] = "";
    if (FILE* p = popen(command, "r")) {
      if (std::fgets(function, sizeof function, p)) std::fgets(line, sizeof line, p);
      pclose(p);
    }
    function[std::strcspn(function, "\n")] = 0;
    line[std::strcspn(line, "\n")] = 0;
    const char* file = std::strrchr(line, '/');
    if (*function && std::strcmp(function, "??") != 0) {
      std::snprintf(out, size, "%.160s %s (%s)", function, file ? file + 1 : line, library);
      return;
    }
  }
  if (!info.dli_sname) {
    std::snprintf(out, size, "%p (%s)", address, library);
    return;
  }
  int status = 0;
  char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
  std::snprintf(out, size, "%.150s (%s)", status == 0 && demangled ? demangled : info.dli_sname, library);
  std::free(demangled);
#endif
}

bool IsAllocator(const char* text) {
  return std::strstr(text, "operator new") || std::strstr(text, "malloc") || std::strstr(text, "calloc") ||
         std::strstr(text, "realloc") || std::strstr(text, "allocate") || std::strstr(text, "__new_allocator") ||
         std::strstr(text, "_M_create") || std::strstr(text, "SDL_malloc") || std::strstr(text, "SDL_calloc") ||
         std::strstr(text, "SDL_realloc");
}
}  // namespace

void RecordAllocationSites(bool on) {
  if (on) {
    // backtrace loads its unwinder on first use, allocating: let it do so now.
#if CHOMP_CALL_SITES
    void* warm[2];
    t_inside = true;
    backtrace(warm, 2);
    t_inside = false;
#endif
    g_siteCount = 0;
    g_unrecorded = 0;
  }
  g_recording = on;
}

std::vector<AllocationSite> AllocationSites(std::size_t top) {
  const bool was = g_recording.exchange(false);
  std::vector<AllocationSite> out;
  std::vector<int> order(static_cast<std::size_t>(g_siteCount));
  for (int i = 0; i < g_siteCount; ++i) order[static_cast<std::size_t>(i)] = i;
  std::sort(order.begin(), order.end(), [](int a, int b) { return g_sites[a].count > g_sites[b].count; });
  for (int i : order) {
    if (out.size() >= top) break;
    const Site& s = g_sites[i];
    AllocationSite site;
    site.count = s.count;
    char text[512];
    int shown = 0;
    for (int f = 0; f < s.depth && shown < 4; ++f) {
      Describe(s.frames[f], text, sizeof text);
      if (shown == 0 && IsAllocator(text)) continue;  // start at the first caller outside the allocator
      if (shown == 0) site.library = std::strrchr(text, '(') ? std::string(std::strrchr(text, '(')) : "";
      site.frames.emplace_back(text);
      ++shown;
    }
    out.push_back(std::move(site));
  }
  g_recording = was;
  return out;
}

void SaveAllocationSites() {
  std::copy(g_sites, g_sites + g_siteCount, g_savedSites);
  g_savedSiteCount = g_siteCount;
}

void RestoreAllocationSites() {
  std::copy(g_savedSites, g_savedSites + g_savedSiteCount, g_sites);
  g_siteCount = g_savedSiteCount;
}

void PauseAllocationSites(bool paused) { g_recording = !paused; }

bool CountsMalloc() { return CHOMP_COUNT_MALLOC != 0; }

}  // namespace testing_support

#if CHOMP_COUNT_MALLOC
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
  testing_support::Count();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  testing_support::Count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  testing_support::Count();
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

void* operator new(std::size_t n) {
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The standard algorithms' temporary buffers come through the nothrow forms.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
#else
void* operator new(std::size_t n) {
  testing_support::Count();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  testing_support::Count();
  return std::malloc(n ? n : 1);
}
#endif
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
