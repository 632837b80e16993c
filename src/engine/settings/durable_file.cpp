/*
 * Replaces a file by writing a uniquely named sibling and renaming it over the target, and clears
 * away siblings left by processes that have ended. ReplaceFile puts the process id into the
 * sibling's name and RemoveStaleTemporaries parses it back out, so the two must agree on the
 * format. ReplaceFile resolves no links itself; a path that may be one goes through FollowLinks
 * first.
 */
#include "engine/settings/durable_file.h"

#include <climits>
#include <cstdlib>
#include <system_error>

#include "engine/core/file_path.h"

namespace engine::durable {
namespace fs = std::filesystem;

namespace {

const char* const kTempMark = ".tmp-";

}  // namespace

fs::path FollowLinks(const fs::path& path) {
  fs::path p = path;
  std::error_code ec;
  // The hop limit ends a cycle of links.
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    // A relative link counts from the folder holding it: /a/cfg pointing to b/x gives /a/b/x.
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return p;
}

FileResult ReplaceFile(const fs::path& target, const std::string& data, std::string& temp) {
  static long writes = 0;
  // Starts as a name clash so the loop runs at least once.
  FileResult written = FileResult::Failed("", /*exists=*/true);
  // A name taken already is a leftover of an ended process whose id came back, or planted.
  for (int attempt = 0; attempt < 8 && !written.ok && written.exists; ++attempt) {
    temp = PathText(target) + kTempMark + std::to_string(ProcessId()) + "-" + std::to_string(++writes);
    written = WriteNewFile(temp, data);
  }
  if (!written.ok) return written;
  FileResult moved = MoveOver(temp, PathText(target));
  if (!moved.ok) {
    std::error_code ec;
    fs::remove(FilePath(temp), ec);
    moved.replacing = true;
  }
  return moved;
}

void RemoveStaleTemporaries(const fs::path& file, bool oldFixedName) {
  std::error_code ec;
  if (oldFixedName) fs::remove(FilePath(PathText(file) + ".tmp"), ec);
  const std::string prefix = PathText(file.filename()) + kTempMark;
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = PathText(it->path().filename());
    if (name.rfind(prefix, 0) != 0) continue;
    const char* digits = name.c_str() + prefix.size();
    char* rest = nullptr;
    // For "s.json.tmp-812-3" this reads 812 and stops at the dash.
    const long pid = std::strtol(digits, &rest, 10);
    if (rest == digits || *rest != '-' || pid <= 0 || pid > INT_MAX) continue;
    if (ProcessRunning(pid)) continue;
    fs::remove(it->path(), ec);
  }
}

}  // namespace engine::durable
