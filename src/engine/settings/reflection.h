#pragma once
// Declaring a component's settings once.
//
// Each component (and each record type used in settings) lists its settings in one
// member function:
//
//   void VisitSettings(engine::SettingsVisitor& v) override {
//     v("gravity", gravity);
//     v("jumpSettings", jumpSettings);
//   }
//
// The same list fills the component from a scene file, writes it back out and lets
// the command line override one field. Supported field types: bool, int, float,
// std::string, Vec2, Vec3, Color, enums (by name when EnumNames is declared, else by
// number), records with a VisitSettings member, std::shared_ptr to such a record,
// std::vector of any of these, Ref<GameObject>, Ref<SomeComponent> and Asset<T>.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object_life.h"

namespace engine {

class GameObject;
class Component;
class AssetCache;

// Names of an enum's values for scene files: declare, next to the enum,
//   inline std::span<const char* const> EnumNames(MyEnum) { static constexpr const char* n[] = {...}; return n; }
// where n[i] names the value i.
template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { EnumNames(e) } -> std::convertible_to<std::span<const char* const>>;
};

// A loaded asset (sound clip, sprite, template) named by its path under assets/.
template <typename T>
struct Asset {
  std::string path;
  std::shared_ptr<T> data;

  explicit operator bool() const { return data != nullptr; }
  T* operator->() const { return data.get(); }
  T& operator*() const { return *data; }
  T* Get() const { return data.get(); }
};

// Type-erased access to a reference field, so visitors need no templates.
struct RefSlot {
  void* ref;
  // Points the reference at `target` (its component of the wanted type); false if it has none.
  bool (*assign)(void* ref, GameObject* target);
  GameObject* (*target)(const void* ref);
  const char* what;  // for error messages: "object" or "component"
};

struct AssetSlot {
  std::string* path;
  void* asset;
  void (*load)(void* asset, AssetCache& cache);
  // Whether the asset is loaded.
  bool (*loaded)(const void* asset);
};

GameObject* OwnerOf(Component* c);

class SettingsVisitor {
 public:
  virtual ~SettingsVisitor() = default;

  template <typename T>
  void operator()(const char* name, T& value) {
    if (!BeginField(name)) return;
    Visit(value);
    EndField();
  }

  // True while reading (values are written into the fields).
  virtual bool Reading() const = 0;

 protected:
  // Called for each field; false skips it (a reader skips keys that are absent).
  virtual bool BeginField(const char* name) = 0;
  virtual void EndField() = 0;

  virtual void Value(bool& v) = 0;
  virtual void Value(int& v) = 0;
  virtual void Value(float& v) = 0;
  virtual void Value(std::string& v) = 0;
  virtual void Value(Vec2& v) = 0;
  virtual void Value(Vec3& v) = 0;
  virtual void Value(Color& v) = 0;
  virtual void EnumValue(int& v, std::span<const char* const> names) = 0;
  virtual void RefValue(const RefSlot& slot) = 0;
  virtual void AssetValue(const AssetSlot& slot) = 0;
  // Records: false when the reader finds no object to read from (the value stays as it is).
  virtual bool BeginRecord() = 0;
  virtual void EndRecord() = 0;
  // Arrays: given the current size, returns the size to use (a reader resizes to the file's).
  virtual std::size_t BeginArray(std::size_t size) = 0;
  virtual void BeginElement(std::size_t index) = 0;
  virtual void EndElement() = 0;
  virtual void EndArray() = 0;
  // Shared records: whether a value is present (writers: whether the pointer is set).
  virtual bool BeginShared(bool present) = 0;
  // True when an array read replaces the field's elements, each starting from its type's
  // defaults, instead of reading into the elements already there.
  virtual bool ArraysReplace() const { return false; }

 private:
  template <typename T>
  void Visit(T& v);
};

namespace detail {
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct IsShared : std::false_type {};
template <typename T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};
template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {};
template <typename T>
struct IsAsset : std::false_type {};
template <typename T>
struct IsAsset<Asset<T>> : std::true_type {};
template <typename T>
concept Record = requires(T& t, SettingsVisitor& v) { t.VisitSettings(v); };

// Assigning a Ref<T> from an object: defined in scene code (needs GameObject).
template <typename T>
bool AssignRef(Ref<T>& ref, GameObject* target);
template <typename T>
GameObject* RefTarget(const Ref<T>& ref);
template <typename T>
void LoadAsset(Asset<T>& asset, AssetCache& cache);
}  // namespace detail

template <typename T>
void SettingsVisitor::Visit(T& v) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                std::is_same_v<T, std::string> || std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
                std::is_same_v<T, Color>) {
    Value(v);
  } else if constexpr (std::is_enum_v<T>) {
    int i = static_cast<int>(v);
    if constexpr (NamedEnum<T>) {
      EnumValue(i, EnumNames(T{}));
    } else {
      EnumValue(i, {});
    }
    v = static_cast<T>(i);
  } else if constexpr (detail::IsVector<T>::value) {
    const std::size_t n = BeginArray(v.size());
    if (ArraysReplace()) v.clear();
    if (n != v.size()) v.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      BeginElement(i);
      Visit(v[i]);
      EndElement();
    }
    EndArray();
  } else if constexpr (detail::IsShared<T>::value) {
    if (BeginShared(v != nullptr)) {
      if (!v) v = std::make_shared<typename T::element_type>();
      Visit(*v);
    }
  } else if constexpr (detail::IsRef<T>::value) {
    RefSlot slot{&v,
                 [](void* r, GameObject* target) { return detail::AssignRef(*static_cast<T*>(r), target); },
                 [](const void* r) { return detail::RefTarget(*static_cast<const T*>(r)); }, "reference"};
    RefValue(slot);
  } else if constexpr (detail::IsAsset<T>::value) {
    AssetSlot slot{&v.path, &v, [](void* a, AssetCache& cache) { detail::LoadAsset(*static_cast<T*>(a), cache); },
                   [](const void* a) { return static_cast<const T*>(a)->data != nullptr; }};
    AssetValue(slot);
  } else if constexpr (detail::Record<T>) {
    if (BeginRecord()) {
      v.VisitSettings(*this);
      EndRecord();
    }
  } else {
    static_assert(sizeof(T) == 0, "this type cannot be a setting");
  }
}

}  // namespace engine
