/*
 * Turns a written call such as "Menu/Menu.SwitchMenu(2)" into an operation that can be run again
 * and again. Bind splits the text with ParseCallText, looks the operation up in the registry,
 * converts the arguments to its parameter kinds and then finds the component in the scene.
 * Whatever does not fit throws there, with the whole call in the message. Invoke does no parsing:
 * it runs the stored operation with the stored arguments if the component still exists.
 */
#include "engine/ui/ui_call.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "engine/core/error.h"
#include "engine/engine.h"

namespace engine {
namespace {

// The cast to unsigned char is needed because isspace is undefined for negative char values, which
// bytes outside ASCII can be.
std::string Trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

[[noreturn]] void Bad(const std::string& call, const std::string& what) {
  throw InvalidOperationError("call \"" + call + "\": " + what);
}

bool IsQuoted(const std::string& a) { return a.size() >= 2 && a.front() == '"' && a.back() == '"'; }

// Succeeds only when the number takes up the whole text: "12x" and "" fail, and so does a value
// beyond int. A leading '+' is not accepted either.
bool ParseInt(const std::string& a, int& out) {
  const char* end = a.data() + a.size();
  auto [p, ec] = std::from_chars(a.data(), end, out);
  return ec == std::errc() && p == end;
}

bool ParseFloat(const std::string& a, float& out) {
  if (a.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(a.c_str(), &end);
  if (end != a.c_str() + a.size() || !std::isfinite(d)) return false;
  out = static_cast<float>(d);
  return true;
}

}  // namespace

CallText ParseCallText(std::string_view input) {
  CallText c;
  c.text = Trim(input);
  const std::string& t = c.text;
  std::string head = t;
  const auto open = t.find('(');
  if (open != std::string::npos) {
    if (t.back() != ')') Bad(t, "the arguments must end with ')'");
    head = Trim(std::string_view(t).substr(0, open));
    // The -2 drops both brackets. In "Menu/Menu.SwitchMenu(2)" the '(' is at 20 and the size is
    // 23, so one character, "2", is taken from 21. Blank brackets give no arguments, as if left
    // out.
    const std::string inner = t.substr(open + 1, t.size() - open - 2);
    if (!Trim(inner).empty()) {
      std::string current;
      bool quoted = false;
      for (char ch : inner) {
        if (ch == '"') quoted = !quoted;
        // Only a comma outside quotes ends an argument, so "a, b" in quotes stays one. The quotes
        // are kept here because ConvertCallArgs still has to see them.
        if (ch == ',' && !quoted) {
          c.args.push_back(Trim(current));
          current.clear();
        } else {
          current += ch;
        }
      }
      if (quoted) Bad(t, "a quoted argument is not closed");
      c.args.push_back(Trim(current));
      for (const std::string& a : c.args)
        if (a.empty()) Bad(t, "an argument is empty");
    }
  }
  // Searched in head only, so a dot or slash in an argument, as in 0.5, cannot be taken for a
  // separator. The last dot and the last slash before it count: "A/B/C.Run" gives object "A/B",
  // type "C", operation "Run".
  const auto dot = head.rfind('.');
  const auto slash = dot == std::string::npos ? std::string::npos : head.rfind('/', dot);
  if (dot == std::string::npos || slash == std::string::npos || slash == 0 || dot == slash + 1 ||
      dot + 1 == head.size())
    Bad(t, "expected \"OBJECT/Component.Operation(arguments)\"");
  c.object = head.substr(0, slash);
  c.type = head.substr(slash + 1, dot - slash - 1);
  c.operation = head.substr(dot + 1);
  return c;
}

std::vector<ActionArg> ConvertCallArgs(const Registry::Action& action, const CallText& call) {
  // This check also keeps action.params[i] in range in the loop below.
  if (call.args.size() != action.params.size())
    Bad(call.text, call.type + "." + call.operation + " takes " + std::to_string(action.params.size()) +
                       " argument(s), found " + std::to_string(call.args.size()));
  std::vector<ActionArg> out;
  out.reserve(call.args.size());
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    const std::string& a = call.args[i];
    const ActionParam& p = action.params[i];
    const std::string which = "argument " + std::to_string(i + 1) + " (" + a + ")";
    switch (p.kind) {
      case ActionParam::Kind::Bool:
        if (a != "true" && a != "false") Bad(call.text, which + " must be true or false");
        out.emplace_back(a == "true");
        break;
      case ActionParam::Kind::Int: {
        int v = 0;
        if (!ParseInt(a, v)) Bad(call.text, which + " must be a whole number");
        out.emplace_back(v);
        break;
      }
      case ActionParam::Kind::Float: {
        float v = 0;
        if (!ParseFloat(a, v)) Bad(call.text, which + " must be a number");
        out.emplace_back(v);
        break;
      }
      case ActionParam::Kind::String:
        out.emplace_back(IsQuoted(a) ? a.substr(1, a.size() - 2) : a);
        break;
      case ActionParam::Kind::Enum: {
        int v = 0;
        bool found = ParseInt(a, v);
        // A name stands for its index, so enumNames must list the names in value order from 0.
        for (std::size_t k = 0; !found && k < p.enumNames.size(); ++k)
          if (a == p.enumNames[k]) {
            v = static_cast<int>(k);
            found = true;
          }
        if (!found) Bad(call.text, which + " is not a value of the operation's type");
        out.emplace_back(v);
        break;
      }
    }
  }
  return out;
}

BoundCall BoundCall::Bind(Scene& scene, const Registry& registry, std::string_view text) {
  const CallText c = ParseCallText(text);
  BoundCall b;
  b.text_ = c.text;
  b.action_ = registry.FindAction(c.type + "." + c.operation);
  if (!b.action_) Bad(c.text, c.type + " has no operation " + c.operation);
  b.args_ = ConvertCallArgs(*b.action_, c);
  GameObject* o = scene.Find(c.object);
  if (!o) Bad(c.text, "no scene object \"" + c.object + "\"");
  // The first live component of the type is taken when the object has several.
  for (auto& comp : o->components())
    if (!comp->IsDestroyed() && registry.NameOf(*comp) == c.type) {
      b.target_ = MakeRef(comp.get());
      return b;
    }
  Bad(c.text, "\"" + c.object + "\" has no " + c.type);
}

bool BoundCall::Invoke() const {
  Component* c = target_.Get();
  if (!c || !action_) return false;
  return c->engine().Guard(*c, "call", [&] { (*action_)(*c, args_); });
}

}  // namespace engine
