#pragma once
// Filling settings from JSON and writing them out, through the components' one
// declaration (SettingsVisitor). Kept apart so nlohmann/json stays out of the
// headers that every component includes.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/settings/reflection.h"

namespace engine {

// A reference field waiting for the whole scene to exist.
struct PendingRef {
  RefSlot slot;
  std::string target;   // object path or name
  std::string where;    // "file: /json/pointer" for errors
  GameObject* scope;    // template copy the path is looked up in first, or null
};

// Reads the fields present in a JSON object into a component or record. Absent
// fields keep their defaults; an unknown field or a value of the wrong type throws
// InvalidOperationError naming the file and the JSON path.
class JsonSettingsReader : public SettingsVisitor {
 public:
  // `pointer` is the JSON path of `object` within `file`; `ignore` lists keys that are
  // not settings (such as "type").
  JsonSettingsReader(const nlohmann::json& object, std::string file, std::string pointer,
                     AssetCache* assets, std::vector<PendingRef>* refs, GameObject* scope,
                     std::vector<std::string> ignore = {});
  bool Reading() const override { return true; }
  // Throws for keys of the top object that no field claimed.
  void Finish();

 protected:
  bool BeginField(const char* name) override;
  void EndField() override;
  void Value(bool& v) override;
  void Value(int& v) override;
  void Value(float& v) override;
  void Value(std::string& v) override;
  void Value(Vec2& v) override;
  void Value(Vec3& v) override;
  void Value(Color& v) override;
  void EnumValue(int& v, std::span<const char* const> names) override;
  void RefValue(const RefSlot& slot) override;
  void AssetValue(const AssetSlot& slot) override;
  bool BeginRecord() override;
  void EndRecord() override;
  std::size_t BeginArray(std::size_t size) override;
  void BeginElement(std::size_t index) override;
  void EndElement() override;
  void EndArray() override;
  bool BeginShared(bool present) override;

 private:
  struct Frame {
    const nlohmann::json* node;
    std::string pointer;
    std::vector<std::string> seen;
  };
  [[noreturn]] void Fail(const std::string& what) const;
  const nlohmann::json& Node() const { return *stack_.back().node; }
  void CheckUnknown(const Frame& f) const;
  float Number(const nlohmann::json& j, const std::string& pointer) const;
  int Int(const nlohmann::json& j) const;

  std::string file_;
  AssetCache* assets_;
  std::vector<PendingRef>* refs_;
  GameObject* scope_;
  std::vector<std::string> ignore_;
  std::vector<Frame> stack_;
};

// Writes every declared field out as JSON.
class JsonSettingsWriter : public SettingsVisitor {
 public:
  JsonSettingsWriter() { stack_.push_back(nlohmann::json::object()); }
  bool Reading() const override { return false; }
  nlohmann::json Result() const { return stack_.front(); }

 protected:
  bool BeginField(const char* name) override;
  void EndField() override;
  void Value(bool& v) override { Put(v); }
  void Value(int& v) override { Put(v); }
  void Value(float& v) override { Put(v); }
  void Value(std::string& v) override { Put(v); }
  void Value(Vec2& v) override { Put(nlohmann::json::array({v.x, v.y})); }
  void Value(Vec3& v) override { Put(nlohmann::json::array({v.x, v.y, v.z})); }
  void Value(Color& v) override { Put(nlohmann::json::array({v.r, v.g, v.b, v.a})); }
  void EnumValue(int& v, std::span<const char* const> names) override;
  void RefValue(const RefSlot& slot) override;
  void AssetValue(const AssetSlot& slot) override { Put(*slot.path); }
  bool BeginRecord() override;
  void EndRecord() override;
  std::size_t BeginArray(std::size_t size) override;
  void BeginElement(std::size_t) override {}
  void EndElement() override;
  void EndArray() override;
  bool BeginShared(bool present) override;

 private:
  void Put(nlohmann::json v) { value_ = std::move(v); }
  std::vector<nlohmann::json> stack_;
  std::vector<std::string> names_;
  nlohmann::json value_;
};

// Reads `object`'s fields into `c` (the entry point of scene loading and tests).
void ReadSettings(Component& c, const nlohmann::json& object, const std::string& file,
                  const std::string& pointer, AssetCache* assets, std::vector<PendingRef>* refs,
                  GameObject* scope = nullptr);
nlohmann::json WriteSettings(Component& c);

}  // namespace engine
