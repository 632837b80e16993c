/*
 * Turns a component's settings into a flat list of typed entries and fills other components from
 * that list. Both directions are visitors handed to the component's own VisitSettings, so no field
 * names are kept: an entry is known by its position and its kind. Record rebuilds the list from a
 * prototype, while Play reads it from front to back and throws when kinds or count disagree. The
 * reading position lives in the visitor, not in the tape, so one recording can fill many
 * components. References are not resolved here; they go to the caller's list of pending ones.
 */
#include "engine/settings/settings_tape.h"

#include <algorithm>

#include "engine/core/error.h"
#include "engine/scene/component.h"

namespace engine {
namespace {

using Entry = SettingsTape::Entry;
using Kind = Entry::Kind;

// Writes down every field as the prototype holds it.
class Recorder : public SettingsVisitor {
 public:
  Recorder(std::vector<Entry>& out, const std::vector<PendingRef>& refs) : out_(out), refs_(refs) {}
  bool Reading() const override { return false; }

 protected:
  bool BeginField(const char*) override { return true; }
  void EndField() override {}
  void Value(bool& v) override { Put(Kind::Bool).i = v; }
  void Value(int& v) override { Put(Kind::Int).i = v; }
  void Value(float& v) override { Put(Kind::Float).f[0] = v; }
  void Value(std::string& v) override { Put(Kind::Text).text = v; }
  void Value(Vec2& v) override {
    Entry& e = Put(Kind::Vec2);
    e.f[0] = v.x;
    e.f[1] = v.y;
  }
  void Value(Vec3& v) override {
    Entry& e = Put(Kind::Vec3);
    e.f[0] = v.x;
    e.f[1] = v.y;
    e.f[2] = v.z;
  }
  void Value(Color& v) override {
    Entry& e = Put(Kind::Color);
    e.f[0] = v.r;
    e.f[1] = v.g;
    e.f[2] = v.b;
    e.f[3] = v.a;
  }
  void EnumValue(int& v, std::span<const char* const>) override { Put(Kind::Enum).i = v; }
  void RefValue(const RefSlot& slot) override {
    // The entry is added before the lookup, so an empty reference takes its place in the list too.
    // Its text stays empty, and playing then queues nothing for it.
    Entry& e = Put(Kind::Ref);
    // Matching goes by slot.ref, so `refs` must come from the reading of this same prototype and
    // still hold its references as waiting. Those of other components in the list match nothing
    // here and are passed over.
    auto waiting = std::find_if(refs_.begin(), refs_.end(), [&](const PendingRef& r) { return r.slot.ref == slot.ref; });
    if (waiting == refs_.end()) {
      // Set by name nowhere: a reference that starts out empty stays so.
      if (slot.target(slot.ref)) throw InvalidOperationError("a template's reference must name its target");
      return;
    }
    e.text = waiting->target;
    e.where = waiting->where;
  }
  void AssetValue(const AssetSlot& slot) override {
    Entry& e = Put(Kind::Asset);
    e.text = *slot.path;
    // Kept beside the path so that an asset the prototype had not loaded is not loaded by its
    // copies either.
    e.i = slot.loaded(slot.asset);
  }
  bool BeginRecord() override { return true; }
  void EndRecord() override {}
  // The size goes in ahead of the elements, whose values follow as ordinary entries: three ints
  // become one Array entry with n = 3 and then three Int entries.
  std::size_t BeginArray(std::size_t size) override {
    Put(Kind::Array).n = size;
    return size;
  }
  void BeginElement(std::size_t) override {}
  void EndElement() override {}
  void EndArray() override {}
  bool BeginShared(bool present) override {
    Put(Kind::Shared).i = present;
    return present;
  }

 private:
  // The returned reference holds only until the next Put, since growing the vector may move the
  // entries. Callers fill theirs before visiting anything else.
  Entry& Put(Kind kind) {
    Entry& e = out_.emplace_back();
    e.kind = kind;
    return e;
  }
  std::vector<Entry>& out_;
  const std::vector<PendingRef>& refs_;
};

// Hands each field of a new component the value recorded for it, in the same order.
class Player : public SettingsVisitor {
 public:
  Player(const std::vector<Entry>& entries, std::vector<PendingRef>& refs, GameObject* scope, AssetCache& assets)
      : entries_(entries), refs_(refs), scope_(scope), assets_(assets) {}
  bool Reading() const override { return true; }
  bool Done() const { return next_ == entries_.size(); }

 protected:
  bool BeginField(const char*) override { return true; }
  void EndField() override {}
  void Value(bool& v) override { v = Take(Kind::Bool).i != 0; }
  void Value(int& v) override { v = Take(Kind::Int).i; }
  void Value(float& v) override { v = Take(Kind::Float).f[0]; }
  void Value(std::string& v) override { v = Take(Kind::Text).text; }
  void Value(Vec2& v) override {
    const Entry& e = Take(Kind::Vec2);
    v = {e.f[0], e.f[1]};
  }
  void Value(Vec3& v) override {
    const Entry& e = Take(Kind::Vec3);
    v = {e.f[0], e.f[1], e.f[2]};
  }
  void Value(Color& v) override {
    const Entry& e = Take(Kind::Color);
    v = {e.f[0], e.f[1], e.f[2], e.f[3]};
  }
  void EnumValue(int& v, std::span<const char* const>) override { v = Take(Kind::Enum).i; }
  void RefValue(const RefSlot& slot) override {
    const Entry& e = Take(Kind::Ref);
    // An empty name means the prototype's reference had no target: nothing is queued and the new
    // component's reference is left as it was.
    if (!e.text.empty()) refs_.push_back(PendingRef{slot, e.text, e.where, scope_});
  }
  void AssetValue(const AssetSlot& slot) override {
    const Entry& e = Take(Kind::Asset);
    *slot.path = e.text;
    if (e.i) slot.load(slot.asset, assets_);  // found in the cache: loaded when recorded
  }
  bool BeginRecord() override { return true; }
  void EndRecord() override {}
  // The new component's own size is ignored. The recorded one is returned, so that the walk asks
  // for as many elements as the tape holds.
  std::size_t BeginArray(std::size_t) override { return Take(Kind::Array).n; }
  void BeginElement(std::size_t) override {}
  void EndElement() override {}
  void EndArray() override {}
  bool BeginShared(bool) override { return Take(Kind::Shared).i != 0; }

 private:
  // The component declares its fields in the order the prototype did; anything else is a
  // broken invariant (a VisitSettings that depends on the values it visits).
  const Entry& Take(Kind kind) {
    // The end is tested first, so entries_ is not read past its last element. Int and Enum both
    // keep their value in `i` but count as different kinds here.
    if (next_ >= entries_.size() || entries_[next_].kind != kind)
      throw InvalidOperationError("a component's settings did not replay as recorded");
    return entries_[next_++];
  }
  const std::vector<Entry>& entries_;
  std::vector<PendingRef>& refs_;
  GameObject* scope_;
  AssetCache& assets_;
  // Index of the entry the next Take hands out. It moves only after the kind has matched.
  std::size_t next_ = 0;
};

}  // namespace

void SettingsTape::Record(Component& prototype, const std::vector<PendingRef>& refs) {
  entries_.clear();
  Recorder recorder(entries_, refs);
  prototype.VisitSettings(recorder);
}

void SettingsTape::Play(Component& c, std::vector<PendingRef>& refs, GameObject* scope, AssetCache& assets) const {
  Player player(entries_, refs, scope, assets);
  c.VisitSettings(player);
  // Take notices a field too many or of another kind, but not a walk that ends early: with five
  // entries and four visited, only this check fails.
  if (!player.Done()) throw InvalidOperationError("a component's settings did not replay as recorded");
}

}  // namespace engine
