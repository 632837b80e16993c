/*
 * Parses the game's arguments into Options and prints the help, both driven by one table, so an
 * option added there is parsed and listed without further code. ParseCommandLine looks up a name,
 * settles whether it takes a value and calls the entry's apply function, which checks the text and
 * stores it. Bad input leaves as a UsageError thrown from any of these steps. The headless
 * defaults are filled in last, once it is known which options were given.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "engine/core/time.h"

namespace app {
namespace {

// from_chars skips no blanks and takes no leading plus sign, and ptr must reach the end, so " 5",
// "+5" and "5x" are refused. A number too large for long long sets ec, and the caller's range is
// checked after that.
long long WholeNumber(const char* flag, const std::string& text, long long min, long long max, const char* what) {
  long long n = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, n);
  if (text.empty() || ec != std::errc() || ptr != end || n < min || n > max)
    throw UsageError{std::string(flag) + " needs " + what + ", not \"" + text + "\""};
  return n;
}

// The engine counts a longer frame as this long, so a longer --dt would not be what runs.
double LongestFrame() { return engine::Time{}.maxFrameLength; }

std::string Seconds(double s) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", s);
  return buffer;
}

void SetFrames(Options& o, const std::string& v) {
  o.frames = static_cast<long>(
      WholeNumber("--frames", v, 0, std::numeric_limits<long>::max(), "a whole number of frames (0 or more)"));
}

void SetDt(Options& o, const std::string& v) {
  char* end = nullptr;
  const double dt = std::strtod(v.c_str(), &end);
  // Narrowed to float so that the limit itself is accepted: the float nearest 0.1 lies slightly
  // above the double 0.1 that strtod gives.
  const double longest = static_cast<float>(LongestFrame());
  // A character left at end means trailing text, as in "0.01s". The finite check refuses "nan" and
  // "inf", which strtod reads as numbers.
  if (v.empty() || *end || !std::isfinite(dt) || !(dt > 0) || dt > longest)
    throw UsageError{"--dt needs a frame length in seconds above 0 and at most " + Seconds(longest) +
                     " (the engine counts a longer frame as " + Seconds(longest) + " s), not \"" + v + "\""};
  o.dt = dt;
}

void SetSeed(Options& o, const std::string& v) {
  o.seed = static_cast<std::int32_t>(WholeNumber("--seed", v, INT32_MIN, INT32_MAX, "a whole number (32-bit)"));
  // Tells a given seed from none, which the value alone can't do since 0 is a valid seed.
  o.seeded = true;
}

void SetSize(Options& o, const std::string& v) {
  int w = 0, h = 0;
  char x = 0, rest = 0;
  // Exactly three conversions must succeed: "1280x" stops at two, and "1280x720p" reaches four
  // because the last %c catches the extra character.
  if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 160 || h < 90 ||
      w > 7680 || h > 4320)
    throw UsageError{"--size needs WIDTHxHEIGHT in pixels (160x90 to 7680x4320), not \"" + v + "\""};
  o.width = w;
  o.height = h;
}

// One row of the table. Whether value is null decides if the parser takes a value, and apply gets
// an empty text for a switch.
struct OptionSpec {
  const char* name;
  const char* value;  // the value's name in --help; nullptr: a switch
  const char* help;   // lines after the first are continued under it
  void (*apply)(Options&, const std::string& value);
};

// Every option of the game, in the order --help lists them.
const OptionSpec kOptions[] = {
    {"--headless", nullptr, "no window and no audio device; frames are --dt long",
     [](Options& o, const std::string&) { o.headless = true; }},
    {"--frames", "N", "stop after N frames (headless default: 60)", SetFrames},
    {"--dt", "SECONDS", "fixed frame length, above 0 and at most 0.1\n(headless default: 1/60)", SetDt},
    {"--scene", "FILE", "scene file under the assets folder (default: scenes/game.json)",
     [](Options& o, const std::string& v) { o.scene = v; }},
    {"--assets", "DIR", "the assets folder (default: assets/ beside the executable)",
     [](Options& o, const std::string& v) { o.assets = v; }},
    {"--set", "OBJ/Comp.f=JSON",
     "override a declared setting of a component; repeatable,\ne.g. --set 'Player/JumpController.gravity=-12';\nan "
     "array replaces the scene's, each element from its defaults",
     [](Options& o, const std::string& v) { o.sets.push_back(v); }},
    {"--settings", "FILE", "the settings store's file (default: settings.json in the per-user folder)",
     [](Options& o, const std::string& v) { o.settings = v; }},
    {"--device", "KIND", "sim | bluez | bridge:PATH | replay:FILE | none (default: the platform's)",
     [](Options& o, const std::string& v) { o.device = v; }},
    {"--record-device", "FILE", "write every notification received and command written to FILE",
     [](Options& o, const std::string& v) { o.recordDevice = v; }},
    {"--analytics", "KIND", "store | store:PATH | trace | none (default: store; headless: trace)",
     [](Options& o, const std::string& v) { o.analytics = v; }},
    {"--export-history", "FILE", "write every run of the history as CSV to FILE, then exit",
     [](Options& o, const std::string& v) { o.exportHistory = v; }},
    {"--force", nullptr, "--export-history: write over FILE even when it is not a CSV of the history\n(never over the history's own database)",
     [](Options& o, const std::string&) { o.force = true; }},
    {"--seed", "N", "seed the shared random source (creature picks, spawn times)", SetSeed},
    {"--script", "FILE", "timed input: {\"steps\": [{\"frame\": N, \"press\": \"Space\"}, ...]}",
     [](Options& o, const std::string& v) { o.script = v; }},
    {"--trace", "FILE", "what happened, one JSON object a line, by frame",
     [](Options& o, const std::string& v) { o.trace = v; }},
    {"--screenshot", "FILE", "save the last frame as PNG (the folder must exist)",
     [](Options& o, const std::string& v) { o.screenshot = v; }},
    {"--size", "WxH", "the frame's size in pixels (default 1280x720); the interface scales to it", SetSize},
    {"--draw", nullptr, "headless: draw every frame (by default only those saved as screenshots)",
     [](Options& o, const std::string&) { o.draw = true; }},
    {"--profile", nullptr, "draw every frame and print frame times (median, p99, max) against\n"
                           "the same pictures drawn without the game",
     [](Options& o, const std::string&) { o.profile = true; }},
    {"--help", nullptr, "print this text", [](Options& o, const std::string&) { o.help = true; }},
    {"--version", nullptr, "print the version", [](Options& o, const std::string&) { o.version = true; }},
};

// Names must match in full; abbreviations find nothing. The pointer returned is into the static
// table, so it stays valid.
const OptionSpec* Lookup(std::string_view name) {
  if (name == "-h") name = "--help";
  for (const OptionSpec& entry : kOptions)
    if (name == entry.name) return &entry;
  return nullptr;
}

}  // namespace

Options ParseCommandLine(int argc, const char* const* argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    // Splits at the first equals sign only, so --set=Player/JumpController.gravity=-12 gives the
    // name --set and keeps the second sign in the value.
    const bool joined = arg.rfind("--", 0) == 0 && eq != std::string::npos;
    const std::string name = joined ? arg.substr(0, eq) : arg;
    const OptionSpec* entry = Lookup(name);
    if (!entry) throw UsageError{"unknown option \"" + arg + "\""};
    std::string value;
    if (entry->value) {
      if (joined) {
        value = arg.substr(eq + 1);
      } else {
        if (i + 1 >= argc) throw UsageError{name + " needs a value (" + entry->value + ")"};
        // The next argument is taken whatever it looks like, which lets --seed -5 work; it also
        // means a following option would be read as the value.
        value = argv[++i];
      }
    } else if (joined) {
      throw UsageError{name + " takes no value, found \"" + arg + "\""};
    }
    entry->apply(o, value);
    // Stops at once, so later arguments go unchecked and the headless defaults stay unset, though
    // a mistake before this point has already thrown.
    if (o.help || o.version) return o;
  }
  // A dt of 0 or a negative frame count can only mean not given, as SetDt and SetFrames refuse
  // both. With neither option a headless run lasts 60 frames of 1/60 s, one second of game time.
  if (o.headless && o.dt == 0) o.dt = 1.0 / 60.0;
  if (o.headless && o.frames < 0) o.frames = 60;
  return o;
}

std::string HelpText() {
  constexpr std::size_t kColumn = 25;  // where the explanations start
  std::string out =
      "Usage: chimera-chomp [options]\n"
      "\n"
      "Plays Chimera Chomp in a window, or headless for tests and measurements.\n"
      "\n";
  for (const OptionSpec& entry : kOptions) {
    std::string head = std::string("  ") + entry.name;
    if (entry.value) head += std::string(" ") + entry.value;
    out += head;
    std::string_view help = entry.help;
    bool first = true;
    // The test of first lets an entry with an empty help text still end its line.
    while (!help.empty() || first) {
      const std::string_view line = help.substr(0, help.find('\n'));
      // Drops the line and its newline; the min covers the last line, which has no newline to
      // drop.
      help.remove_prefix(std::min(help.size(), line.size() + 1));
      const std::size_t at = first ? head.size() : 0;
      // Keeps at least one space before the explanation. A head of 24 characters still shares its
      // line, while one of 25 puts the explanation on the next. This also keeps the subtraction
      // below from wrapping around, since at is then less than kColumn.
      if (first && at + 1 > kColumn) {
        out += "\n";
        out.append(kColumn, ' ');
      } else {
        out.append(kColumn - at, ' ');
      }
      out += line;
      out += '\n';
      first = false;
    }
  }
  out +=
      "\n"
      "Exit status: 0 after a run that went as asked; 1 when the scene, a setting, the\n"
      "script, the device, the display or a screenshot failed; 2 for a bad command line.\n";
  return out;
}

}  // namespace app
