#include "engine/scene/scene_loader.h"

#include <algorithm>
#include <optional>

#include "engine/engine.h"
#include "engine/scene/template.h"
#include "engine/settings/json_file.h"
#include "engine/settings/json_settings.h"
#include "engine/settings/settings_tape.h"

namespace engine {

using nlohmann::json;

// A scene file as it was parsed when it was first loaded: a reload builds from this,
// whatever has happened to the file since.
class SceneDocument {
 public:
  static std::shared_ptr<SceneDocument> Load(AssetCache& cache, const std::string& path) {
    auto doc = std::make_shared<SceneDocument>();
    doc->data = ReadJsonFile(cache.FullPath(path), path);
    if (!doc->data.is_object()) throw InvalidOperationError(path + ": /: expected an object");
    for (auto k = doc->data.begin(); k != doc->data.end(); ++k)
      if (k.key() != "name" && k.key() != "objects" && k.key().rfind("//", 0) != 0)
        throw InvalidOperationError(path + ": /" + k.key() + ": unknown field \"" + k.key() + "\"");
    if (auto it = doc->data.find("objects"); it != doc->data.end() && !it->is_array())
      throw InvalidOperationError(path + ": /objects: expected an array");
    return doc;
  }
  json data;
};

namespace {

bool IsComment(const std::string& key) { return key.rfind("//", 0) == 0; }

struct ComponentPlan {
  std::string typeName;
  SettingsTape settings;
};

}  // namespace

// A template parsed once into what each copy needs: its objects with their transforms and
// flags, and each component's settings as a recording (settings_tape.h). Copies are made from
// this, not from the JSON.
struct TemplatePlan {
  struct Common {
    std::optional<std::string> name;
    std::optional<bool> active, persistent;
    std::optional<Vec3> position, scale;
    std::optional<float> rotation;

    void ApplyTo(GameObject& o) const {
      if (name) o.SetName(*name);
      if (active) o.SetActive(*active);
      if (persistent) o.persistent = *persistent;
      if (position) o.localPosition = *position;
      if (rotation) o.localRotation = *rotation;
      if (scale) o.localScale = *scale;
    }
  };
  struct Object {
    bool copiesTemplate = false;  // the root of a template copy: its references look there first
    Common common;
    std::vector<ComponentPlan> components;
    std::vector<Object> children;
    std::vector<Common> copyOverrides;  // what the copying entries change, innermost first
  };
  const Engine* engine = nullptr;  // whose registry and assets it was made with
  Object root;
};

namespace {

struct Builder {
  Scene& scene;
  std::vector<PendingRef> refs;
  // The templates being copied, outermost first: a template met again inside itself
  // would never end.
  std::vector<std::string> templates;

  [[noreturn]] static void Fail(const std::string& file, const std::string& pointer, const std::string& what) {
    throw InvalidOperationError(file + ": " + (pointer.empty() ? "/" : pointer) + ": " + what);
  }

  static float Number(const json& j, const std::string& file, const std::string& pointer) {
    if (!j.is_number()) Fail(file, pointer, "expected a number");
    return j.get<float>();
  }

  static Vec3 Vector(const json& j, const std::string& file, const std::string& pointer, float z) {
    if (!j.is_array() || j.size() < 2 || j.size() > 3) Fail(file, pointer, "expected [x, y] or [x, y, z]");
    return {Number(j[0], file, pointer + "/0"), Number(j[1], file, pointer + "/1"),
            j.size() == 3 ? Number(j[2], file, pointer + "/2") : z};
  }

  // The transform and flags an object entry gives, each only when the entry has it.
  using Common = TemplatePlan::Common;
  static Common ParseCommon(const json& j, const std::string& file, const std::string& pointer) {
    Common c;
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) Fail(file, pointer + "/name", "expected a string");
      c.name = it->get<std::string>();
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (!it->is_boolean()) Fail(file, pointer + "/active", "expected true or false");
      c.active = it->get<bool>();
    }
    if (auto it = j.find("persistent"); it != j.end()) {
      if (!it->is_boolean()) Fail(file, pointer + "/persistent", "expected true or false");
      c.persistent = it->get<bool>();
    }
    if (auto it = j.find("position"); it != j.end()) c.position = Vector(*it, file, pointer + "/position", 0);
    if (auto it = j.find("rotation"); it != j.end()) c.rotation = Number(*it, file, pointer + "/rotation");
    if (auto it = j.find("scale"); it != j.end()) c.scale = Vector(*it, file, pointer + "/scale", 1);
    return c;
  }
  static void ApplyCommon(GameObject& o, const json& j, const std::string& file, const std::string& pointer) {
    ParseCommon(j, file, pointer).ApplyTo(o);
  }

  // The template an object entry copies, checked: only the fields a copy may set, a path,
  // a template that loads and does not include itself.
  std::shared_ptr<Template> CopiedTemplate(const json& j, const json& path, const std::string& file,
                                           const std::string& pointer) {
    for (auto k = j.begin(); k != j.end(); ++k) {
      static const char* allowed[] = {"template", "name", "active", "persistent", "position", "rotation", "scale"};
      bool ok = IsComment(k.key());
      for (const char* a : allowed) ok = ok || k.key() == a;
      if (!ok) Fail(file, pointer + "/" + k.key(), "unknown field \"" + k.key() + "\" for a template copy");
    }
    if (!path.is_string()) Fail(file, pointer + "/template", "expected a template path");
    std::shared_ptr<Template> tmpl;
    try {
      tmpl = scene.engine().assets().Load<Template>(path.get<std::string>());
    } catch (const InvalidOperationError& e) {
      Fail(file, pointer + "/template", e.what());
    }
    if (auto seen = std::find(templates.begin(), templates.end(), tmpl->path()); seen != templates.end()) {
      std::string chain;
      for (auto t = seen; t != templates.end(); ++t) chain += *t + " → ";
      Fail(file, pointer + "/template", "includes itself: " + chain + tmpl->path());
    }
    return tmpl;
  }

  static void CheckObjectFields(const json& j, const std::string& file, const std::string& pointer) {
    static const char* allowed[] = {"name", "active", "persistent", "position", "rotation",
                                    "scale", "components", "children"};
    for (auto k = j.begin(); k != j.end(); ++k) {
      bool ok = IsComment(k.key());
      for (const char* a : allowed) ok = ok || k.key() == a;
      if (!ok) Fail(file, pointer + "/" + k.key(), "unknown field \"" + k.key() + "\"");
    }
  }

  // A component entry: its component as the registry makes it, and its settings without comments.
  struct ComponentEntry {
    std::string typeName;
    std::unique_ptr<Component> component;
    json settings;
  };
  ComponentEntry ReadComponentEntry(const json& cj, const std::string& file, const std::string& cp) {
    if (!cj.is_object()) Fail(file, cp, "expected an object");
    auto type = cj.find("type");
    if (type == cj.end() || !type->is_string()) Fail(file, cp + "/type", "expected a component type name");
    ComponentEntry entry;
    entry.typeName = type->get<std::string>();
    entry.component = scene.engine().registry().Create(entry.typeName);
    if (!entry.component) Fail(file, cp + "/type", "unknown component type \"" + entry.typeName + "\"");
    entry.settings = cj;
    for (auto k = cj.begin(); k != cj.end(); ++k)
      if (IsComment(k.key())) entry.settings.erase(k.key());
    return entry;
  }

  // What Build and Compile check of every entry first. A template copy is followed into the
  // template's own entry (`into`, with the chain of copies kept) and true returned; any other
  // entry gets its fields checked.
  template <typename Into>
  bool FollowsTemplate(const json& j, const std::string& file, const std::string& pointer, int depth, Into&& into) {
    if (!j.is_object()) Fail(file, pointer, "expected an object");
    if (depth >= SceneLoader::kMaxNesting)
      Fail(file, pointer, "objects nested deeper than " + std::to_string(SceneLoader::kMaxNesting) + " levels");
    auto it = j.find("template");
    if (it == j.end()) {
      CheckObjectFields(j, file, pointer);
      return false;
    }
    const std::shared_ptr<Template> tmpl = CopiedTemplate(j, *it, file, pointer);
    templates.push_back(tmpl->path());
    into(*tmpl);
    templates.pop_back();
    return true;
  }

  // The array under `key` of an entry, checked; null when the entry has none.
  static const json* ListOf(const json& j, const char* key, const std::string& file, const std::string& pointer) {
    auto it = j.find(key);
    if (it == j.end()) return nullptr;
    if (!it->is_array()) Fail(file, pointer + "/" + key, "expected an array");
    return &*it;
  }

  // `depth` counts the objects above this one, through template copies too.
  GameObject& Build(const json& j, const std::string& file, const std::string& pointer, GameObject* parent,
                    GameObject* scope, int depth) {
    GameObject* copy = nullptr;
    if (FollowsTemplate(j, file, pointer, depth, [&](const Template& tmpl) {
          copy = &Build(tmpl.data(), tmpl.path(), "", parent, nullptr, depth);
        })) {
      ApplyCommon(*copy, j, file, pointer);
      return *copy;
    }
    GameObject& o = scene.CreateObject("", parent);
    if (!scope) scope = &o;
    ApplyCommon(o, j, file, pointer);
    if (const json* list = ListOf(j, "components", file, pointer))
      for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string cp = pointer + "/components/" + std::to_string(i);
        ComponentEntry entry = ReadComponentEntry((*list)[i], file, cp);
        Component& added = o.AddComponent(std::move(entry.component), entry.typeName);
        ReadSettings(added, entry.settings, file, cp, &scene.engine().assets(), &refs, scope);
        built.push_back({MakeRef(&added), file + ": " + cp});
      }
    if (const json* list = ListOf(j, "children", file, pointer))
      for (std::size_t i = 0; i < list->size(); ++i)
        Build((*list)[i], file, pointer + "/children/" + std::to_string(i), &o, scope, depth + 1);
    return o;
  }

  // Parses an object entry into `plan`, with every check Build makes.
  void Compile(TemplatePlan::Object& plan, const json& j, const std::string& file, const std::string& pointer,
               int depth) {
    if (FollowsTemplate(j, file, pointer, depth,
                        [&](const Template& tmpl) { Compile(plan, tmpl.data(), tmpl.path(), "", depth); })) {
      plan.copiesTemplate = true;
      plan.copyOverrides.push_back(ParseCommon(j, file, pointer));
      return;
    }
    plan.common = ParseCommon(j, file, pointer);
    if (const json* list = ListOf(j, "components", file, pointer))
      for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string cp = pointer + "/components/" + std::to_string(i);
        ComponentEntry entry = ReadComponentEntry((*list)[i], file, cp);
        std::vector<PendingRef> waiting;
        ReadSettings(*entry.component, entry.settings, file, cp, &scene.engine().assets(), &waiting, nullptr);
        ComponentPlan& c = plan.components.emplace_back();
        c.typeName = entry.typeName;
        c.settings.Record(*entry.component, waiting);
      }
    if (const json* list = ListOf(j, "children", file, pointer)) {
      plan.children.resize(list->size());
      for (std::size_t i = 0; i < list->size(); ++i)
        Compile(plan.children[i], (*list)[i], file, pointer + "/children/" + std::to_string(i), depth + 1);
    }
  }

  // The components Build made, with the file and JSON path of each entry.
  struct Built {
    Ref<Component> component;
    std::string where;
  };
  std::vector<Built> built;

  // Wiring written as text is checked once the whole scene is there, so a broken call
  // fails the load with its file and path, not its first click.
  void CheckWiring() {
    for (const Built& b : built)
      if (Component* c = b.component.Get()) try {
          c->CheckWiring();
        } catch (const InvalidOperationError& e) {
          throw InvalidOperationError(b.where + ": " + e.what());
        }
    built.clear();
  }

  // Makes the objects of `plan`, as Build makes them from the JSON it was parsed from.
  GameObject& Make(const TemplatePlan::Object& plan, GameObject* parent, GameObject* scope) {
    if (plan.copiesTemplate) scope = nullptr;
    GameObject& o = scene.CreateObject("", parent);
    if (!scope) scope = &o;
    plan.common.ApplyTo(o);
    for (const ComponentPlan& c : plan.components) {
      Component& added = o.AddComponent(scene.engine().registry().Create(c.typeName), c.typeName);
      c.settings.Play(added, refs, scope, scene.engine().assets());
    }
    for (const TemplatePlan::Object& child : plan.children) Make(child, &o, scope);
    for (const Common& change : plan.copyOverrides) change.ApplyTo(o);
    return o;
  }

  void ResolveRefs() {
    for (PendingRef& r : refs) {
      GameObject* target = nullptr;
      if (r.scope) {
        if (r.target == "." || r.target == r.scope->name()) target = r.scope;
        else target = r.scope->FindChild(r.target);
      }
      if (!target) target = scene.Find(r.target);
      if (!target) throw InvalidOperationError(r.where + ": no scene object \"" + r.target + "\"");
      if (!r.slot.assign(r.slot.ref, target))
        throw InvalidOperationError(r.where + ": \"" + r.target + "\" has no component of the wanted type");
    }
    refs.clear();
  }
};

void ApplyOverride(Scene& scene, const SettingOverride& o, std::vector<PendingRef>& refs) {
  const std::string where = "--set " + o.objectPath + "/" + o.componentType + "." + o.field;
  GameObject* target = scene.Find(o.objectPath);
  if (!target) throw InvalidOperationError(where + ": no scene object \"" + o.objectPath + "\"");
  Component* comp = nullptr;
  for (auto& c : target->components())
    if (c->TypeName() == o.componentType) {
      comp = c.get();
      break;
    }
  if (!comp) throw InvalidOperationError(where + ": \"" + o.objectPath + "\" has no " + o.componentType);
  const std::string pointer = "/" + o.objectPath + "/" + o.componentType;
  json value;
  try {
    value = ParseJson(o.json, "--set", pointer + "/" + o.field);
  } catch (const JsonSyntaxError&) {
    throw InvalidOperationError(where + ": the value is not valid JSON: " + o.json);
  }
  json object = json::object();
  object[o.field] = value;
  // An array given on the command line is the whole array, not edits of the scene's elements.
  JsonSettingsReader reader(object, "--set", pointer, &scene.engine().assets(),
                            &refs, nullptr);
  reader.ReplaceArrays();
  comp->VisitSettings(reader);
  reader.Finish();
}

}  // namespace

// A copy that failed half way is taken out again, unwoken.
void SceneLoader::DropSince(Scene& scene, std::size_t count) {
  for (std::size_t i = count; i < scene.objects_.size(); ++i) {
    GameObject& o = *scene.objects_[i];
    o.life()->alive = false;
    for (auto& c : o.components()) c->life()->alive = false;
  }
  if (--scene.building_ <= 0) {
    scene.building_ = 0;
    scene.pendingWake_.erase(std::remove_if(scene.pendingWake_.begin(), scene.pendingWake_.end(),
                                            [](const Ref<Component>& r) { return !r; }),
                             scene.pendingWake_.end());
    // Objects that were not part of the failed copy still wake.
    scene.building_ = 1;
    scene.EndBuild();
  }
  // Unlink and free now, without Destroyed calls: nothing woke.
  for (std::size_t i = count; i < scene.objects_.size(); ++i) {
    GameObject& o = *scene.objects_[i];
    if (o.parent_ && !o.parent_->IsDestroyed()) {
      auto& sib = o.parent_->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
    }
    o.components_.clear();
  }
  scene.objects_.resize(count);
}

SettingOverride SettingOverride::Parse(const std::string& text) {
  const auto eq = text.find('=');
  const std::string lhs = text.substr(0, eq);
  const auto dot = lhs.rfind('.');
  const auto slash = lhs.rfind('/', dot);
  if (eq == std::string::npos || dot == std::string::npos || slash == std::string::npos || slash == 0 ||
      dot <= slash + 1 || dot + 1 >= lhs.size())
    throw InvalidOperationError("--set " + text + ": expected OBJECT/Component.field=JSON");
  return SettingOverride{lhs.substr(0, slash), lhs.substr(slash + 1, dot - slash - 1), lhs.substr(dot + 1),
                         text.substr(eq + 1)};
}

std::shared_ptr<const SceneDocument> SceneLoader::Read(AssetCache& assets, const std::string& path) {
  return assets.Load<SceneDocument>(path);
}

void SceneLoader::LoadScene(Scene& scene, const std::string& path, const std::vector<SettingOverride>& overrides) {
  Build(scene, *Read(scene.engine().assets(), path), path, overrides);
}

void SceneLoader::Build(Scene& scene, const SceneDocument& doc, const std::string& path,
                        const std::vector<SettingOverride>& overrides) {
  const json& j = doc.data;
  scene.name_ = j.value("name", path);
  scene.path_ = path;
  Builder b{scene, {}, {}, {}};
  scene.BeginBuild();
  const std::size_t before = scene.objects_.size();
  try {
    if (auto it = j.find("objects"); it != j.end()) {
      if (!it->is_array()) Builder::Fail(path, "/objects", "expected an array");
      for (std::size_t i = 0; i < it->size(); ++i)
        b.Build((*it)[i], path, "/objects/" + std::to_string(i), nullptr, nullptr, 0);
    }
    for (const SettingOverride& o : overrides) ApplyOverride(scene, o, b.refs);
    b.ResolveRefs();
    b.CheckWiring();
  } catch (...) {
    DropSince(scene, before);
    throw;
  }
  scene.EndBuild();
}

GameObject& SceneLoader::Instantiate(Scene& scene, const Template& tmpl, Vec3 position, float rotation,
                                     GameObject* parent) {
  // Parsed at the first copy; a template that cannot be used fails every copy, as it did the first.
  if (!tmpl.plan_ || tmpl.plan_->engine != &scene.engine()) {
    auto plan = std::make_shared<TemplatePlan>();
    plan->engine = &scene.engine();
    Builder compiler{scene, {}, {tmpl.path()}, {}};
    compiler.Compile(plan->root, tmpl.data(), tmpl.path(), "", 0);
    tmpl.plan_ = std::move(plan);
  }
  const std::shared_ptr<const TemplatePlan> plan = tmpl.plan_;
  Builder b{scene, {}, {tmpl.path()}, {}};
  scene.BeginBuild();
  const std::size_t before = scene.objects_.size();
  GameObject* root = nullptr;
  try {
    root = &b.Make(plan->root, parent, nullptr);
    root->SetPosition(position);
    root->localRotation = rotation - (parent ? parent->Rotation() : 0.0f);
    b.ResolveRefs();
  } catch (...) {
    DropSince(scene, before);
    throw;
  }
  scene.EndBuild();
  return *root;
}

std::shared_ptr<Template> Template::Load(AssetCache& cache, const std::string& path) {
  auto data = std::make_shared<const json>(ReadJsonFile(cache.FullPath(path), path));
  if (!data->is_object()) throw InvalidOperationError(path + ": /: expected an object");
  return std::make_shared<Template>(path, std::move(data));
}

std::string Template::Name() const { return data_->value("name", std::string()); }

}  // namespace engine
