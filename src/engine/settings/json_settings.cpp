/*
 * Turns JSON into component settings and back by walking the component's own field list, with one
 * visitor for each direction. The reader keeps a stack of frames, one per JSON node being visited,
 * holding the node, its path for error messages and the keys claimed so far. The writer works the
 * other way round: a finished value waits in value_ until the enclosing field or array element
 * takes it. Both rely on SettingsVisitor pairing each Begin call that returns true with its End
 * call. Reading is strict, so a value of the wrong type or an unclaimed key throws.
 */
#include "engine/settings/json_settings.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/error.h"
#include "engine/core/text.h"
#include "engine/scene/asset_cache.h"
#include "engine/scene/game_object.h"

namespace engine {

using nlohmann::json;

JsonSettingsReader::JsonSettingsReader(const json& object, std::string file, std::string pointer,
                                       AssetCache* assets, std::vector<PendingRef>* refs, GameObject* scope,
                                       std::vector<std::string> ignore)
    : file_(std::move(file)), assets_(assets), refs_(refs), scope_(scope), ignore_(std::move(ignore)) {
  // Pushed before the check so that Fail can name the path. The frame points at the caller's JSON,
  // which must outlive the reader.
  stack_.push_back(Frame{&object, std::move(pointer), {}});
  if (!object.is_object()) Fail("expected an object");
}

void JsonSettingsReader::Fail(const std::string& what) const {
  const std::string& where = stack_.empty() ? std::string() : stack_.back().pointer;
  throw InvalidOperationError(file_ + ": " + (where.empty() ? "/" : where) + ": " + what);
}

// Compares the object's keys with those BeginField recorded in the frame. The ignore list counts
// for the outermost frame alone, recognised by its address, so an ignored key inside a nested
// record still throws.
void JsonSettingsReader::CheckUnknown(const Frame& f) const {
  if (!f.node->is_object()) return;
  for (auto it = f.node->begin(); it != f.node->end(); ++it) {
    const std::string& key = it.key();
    if (std::find(f.seen.begin(), f.seen.end(), key) != f.seen.end()) continue;
    if (key.rfind("//", 0) == 0) continue;  // comments
    if (&f == &stack_.front() && std::find(ignore_.begin(), ignore_.end(), key) != ignore_.end()) continue;
    throw InvalidOperationError(file_ + ": " + f.pointer + "/" + key + ": unknown field \"" + key + "\"");
  }
}

void JsonSettingsReader::Finish() { CheckUnknown(stack_.front()); }

bool JsonSettingsReader::BeginField(const char* name) {
  Frame& top = stack_.back();
  if (!top.node->is_object()) return false;
  auto it = top.node->find(name);
  if (it == top.node->end()) return false;
  top.seen.emplace_back(name);
  // The new frame is built from top before the push; the push may reallocate the stack, so top
  // must not be used after it.
  stack_.push_back(Frame{&*it, top.pointer + "/" + name, {}});
  return true;
}

void JsonSettingsReader::EndField() { stack_.pop_back(); }

// Takes the path as an argument because the parts of a vector or colour get no frame of their own.
float JsonSettingsReader::Number(const json& j, const std::string& pointer) const {
  if (!j.is_number()) throw InvalidOperationError(file_ + ": " + pointer + ": expected a number");
  return j.get<float>();
}

void JsonSettingsReader::Value(bool& v) {
  if (!Node().is_boolean()) Fail("expected true or false");
  v = Node().get<bool>();
}

void JsonSettingsReader::Value(int& v) {
  const json& j = Node();
  if (j.is_number_integer()) {
    v = Int(j);
    return;
  }
  Fail("expected an integer");
}

int JsonSettingsReader::Int(const json& j) const {
  // Read as unsigned first: above the largest long long the signed read wraps round.
  if (j.is_number_unsigned() ? j.get<unsigned long long>() > INT32_MAX
                             : j.get<long long>() < INT32_MIN || j.get<long long>() > INT32_MAX)
    Fail("integer out of range");
  // Safe to narrow now: 3000000000 was stopped by the unsigned test and -3000000000 by the signed
  // one.
  return static_cast<int>(j.get<long long>());
}

void JsonSettingsReader::Value(float& v) { v = Number(Node(), stack_.back().pointer); }

void JsonSettingsReader::Value(std::string& v) {
  if (!Node().is_string()) Fail("expected a string");
  v = Node().get<std::string>();
}

void JsonSettingsReader::Value(Vec2& v) {
  const json& j = Node();
  const std::string& p = stack_.back().pointer;
  if (j.is_array() && j.size() == 2) {
    v = {Number(j[0], p + "/0"), Number(j[1], p + "/1")};
  } else if (j.is_object() && j.contains("x") && j.contains("y") && j.size() == 2) {
    v = {Number(j["x"], p + "/x"), Number(j["y"], p + "/y")};
  } else {
    Fail("expected [x, y]");
  }
}

void JsonSettingsReader::Value(Vec3& v) {
  const json& j = Node();
  const std::string& p = stack_.back().pointer;
  if (j.is_array() && (j.size() == 2 || j.size() == 3)) {
    v = {Number(j[0], p + "/0"), Number(j[1], p + "/1"), j.size() == 3 ? Number(j[2], p + "/2") : 0.0f};
  } else {
    Fail("expected [x, y] or [x, y, z]");
  }
}

void JsonSettingsReader::Value(Color& v) {
  const json& j = Node();
  const std::string& p = stack_.back().pointer;
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    v = {Number(j[0], p + "/0"), Number(j[1], p + "/1"), Number(j[2], p + "/2"),
         j.size() == 4 ? Number(j[3], p + "/3") : 1.0f};
    return;
  }
  if (j.is_string()) {
    // "#rrggbb" or "#rrggbbaa"
    const std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float ch[4] = {1, 1, 1, 1};
      bool ok = true;
      // Each step reads the two digits after position i. For "#ff8000", i = 0, 2, 4 gives 255, 128
      // and 0, so 1.0, about 0.502 and 0.0, and alpha keeps its initial 1.
      for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) ok = false;
        ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        v = {ch[0], ch[1], ch[2], ch[3]};
        return;
      }
    }
  }
  Fail("expected a colour: [r, g, b], [r, g, b, a] or \"#rrggbb\"");
}

// A name becomes its index in the list, and null entries are skipped as having no name. An integer
// is taken without checking it against the names.
void JsonSettingsReader::EnumValue(int& v, std::span<const char* const> names) {
  const json& j = Node();
  if (j.is_number_integer()) {
    v = Int(j);
    return;
  }
  if (j.is_string() && !names.empty()) {
    const std::string s = j.get<std::string>();
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] && s == names[i]) {
        v = static_cast<int>(i);
        return;
      }
    std::string list;
    for (const char* n : names)
      if (n) list += std::string(list.empty() ? "" : ", ") + n;
    Fail("unknown value \"" + s + "\" (expected one of: " + list + ")");
  }
  Fail(names.empty() ? "expected an integer" : "expected a name or an integer");
}

void JsonSettingsReader::RefValue(const RefSlot& slot) {
  const json& j = Node();
  if (j.is_null()) {
    slot.assign(slot.ref, nullptr);
    return;
  }
  if (!j.is_string()) Fail("expected the name or path of a scene object, or null");
  if (!refs_) Fail("references to scene objects are not allowed here");
  // The target may not exist yet, so the slot is queued with its error location. It holds the
  // address of the field, which must not move before the reference is resolved.
  refs_->push_back(PendingRef{slot, j.get<std::string>(), file_ + ": " + stack_.back().pointer, scope_});
}

void JsonSettingsReader::AssetValue(const AssetSlot& slot) {
  const json& j = Node();
  if (j.is_null()) {
    slot.path->clear();
    return;
  }
  if (!j.is_string()) Fail("expected an asset path");
  *slot.path = j.get<std::string>();
  // Without a cache only the path is kept and nothing is loaded.
  if (!assets_ || slot.path->empty()) return;
  try {
    slot.load(slot.asset, *assets_);
  } catch (const std::exception& e) {
    // Rethrown through Fail so that a loading error also names the file and the JSON path.
    Fail(e.what());
  }
}

// Pushes no frame: the record is read from the one BeginField or BeginElement pushed, which is why
// EndRecord can check the top frame for unclaimed keys.
bool JsonSettingsReader::BeginRecord() {
  if (!Node().is_object()) Fail("expected an object");
  return true;
}

void JsonSettingsReader::EndRecord() { CheckUnknown(stack_.back()); }

std::size_t JsonSettingsReader::BeginArray(std::size_t) {
  if (!Node().is_array()) Fail("expected an array");
  // Visit resizes the vector to this count. Elements already there are read into, so their fields
  // absent from the file keep their values.
  return Node().size();
}

void JsonSettingsReader::BeginElement(std::size_t index) {
  const Frame& top = stack_.back();
  stack_.push_back(Frame{&(*top.node)[index], top.pointer + "/" + std::to_string(index), {}});
}

void JsonSettingsReader::EndElement() { stack_.pop_back(); }
void JsonSettingsReader::EndArray() {}
// Null makes Visit skip the field, leaving the pointer as it was. Otherwise Visit creates the
// record if there is none and reads it from this same node.
bool JsonSettingsReader::BeginShared(bool) { return !Node().is_null(); }

// --- writer ---

bool JsonSettingsWriter::BeginField(const char* name) {
  // Names form a stack because a nested record opens and closes its own fields before the outer
  // field ends.
  names_.emplace_back(name);
  value_ = nullptr;
  return true;
}

void JsonSettingsWriter::EndField() {
  // Any nested record or array has been popped by now, so the top of the stack is the object that
  // owns this field.
  stack_.back()[names_.back()] = std::move(value_);
  names_.pop_back();
  value_ = nullptr;
}

// A value without a name is written as a number, which the reader accepts too.
void JsonSettingsWriter::EnumValue(int& v, std::span<const char* const> names) {
  if (v >= 0 && static_cast<std::size_t>(v) < names.size() && names[static_cast<std::size_t>(v)])
    Put(names[static_cast<std::size_t>(v)]);
  else
    Put(v);
}

void JsonSettingsWriter::RefValue(const RefSlot& slot) {
  GameObject* target = slot.target(slot.ref);
  Put(target ? json(target->Path()) : json(nullptr));
}

bool JsonSettingsWriter::BeginRecord() {
  stack_.push_back(json::object());
  return true;
}

void JsonSettingsWriter::EndRecord() {
  // The finished object becomes the pending value, to be stored by the EndField or EndElement that
  // follows.
  value_ = std::move(stack_.back());
  stack_.pop_back();
}

std::size_t JsonSettingsWriter::BeginArray(std::size_t size) {
  stack_.push_back(json::array());
  return size;
}

void JsonSettingsWriter::EndElement() {
  stack_.back().push_back(std::move(value_));
  value_ = nullptr;
}

void JsonSettingsWriter::EndArray() {
  value_ = std::move(stack_.back());
  stack_.pop_back();
}

bool JsonSettingsWriter::BeginShared(bool present) {
  // Visit skips an absent record, so the null has to be set here for EndField or EndElement to
  // store.
  if (!present) Put(nullptr);
  return present;
}

void ReadSettings(Component& c, const json& object, const std::string& file, const std::string& pointer,
                  AssetCache* assets, std::vector<PendingRef>* refs, GameObject* scope) {
  // VisitSettings is called directly, without BeginRecord and EndRecord, so Finish must do the
  // check for unclaimed keys at the top level. If anything throws, fields read before it keep
  // their new values.
  JsonSettingsReader reader(object, file, pointer, assets, refs, scope, {"type"});
  c.VisitSettings(reader);
  reader.Finish();
}

json WriteSettings(Component& c) {
  JsonSettingsWriter writer;
  // The fields land in the root object the writer's constructor pushed, which Result then copies.
  c.VisitSettings(writer);
  return writer.Result();
}

}  // namespace engine
