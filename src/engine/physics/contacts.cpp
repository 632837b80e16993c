#include "engine/physics/contacts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/physics/trigger_area.h"

namespace engine {
namespace {

bool Takes(const TriggerArea& area) {
  return !area.IsDestroyed() && area.enabled && area.gameObject().ActiveInHierarchy();
}

bool Contains(const std::vector<Ref<TriggerArea>>& list, const TriggerArea* area) {
  return std::any_of(list.begin(), list.end(), [&](const Ref<TriggerArea>& r) { return r.Get() == area; });
}

void Tell(Engine& engine, GameObject& object, GameObject& other) {
  if (object.IsDestroyed() || other.IsDestroyed()) return;
  // A callback may add components; call those that were there when the contact began.
  // Kept from call to call (contacts are stepped once a frame, never from a callback), so
  // a contact allocates nothing; emptied after, so it holds no component past the call.
  static std::vector<Ref<Component>> components;
  components.clear();
  for (auto& c : object.components()) components.push_back(MakeRef(c.get()));
  for (auto& ref : components) {
    Component* c = ref.Get();
    if (!c || !c->enabled || !c->Started() || object.IsDestroyed() || other.IsDestroyed()) continue;
    engine.Guard(*c, "ContactBegan", [&] { c->ContactBegan(other); });
  }
  components.clear();
}

}  // namespace

void StepContacts(Scene& scene) {
  // Kept from frame to frame so that a steady frame allocates nothing; emptied each time.
  static std::vector<TriggerArea*> areas;
  static std::vector<std::pair<Ref<TriggerArea>, Ref<TriggerArea>>> began;
  areas.clear();
  began.clear();
  for (TriggerArea* area : scene.kept().triggerAreas)
    if (!area->IsDestroyed()) areas.push_back(area);

  // Forget partners that are gone, hidden, or no longer overlapping.
  for (TriggerArea* area : areas) {
    if (!Takes(*area)) {
      area->touching_.clear();
      continue;
    }
    std::erase_if(area->touching_, [&](const Ref<TriggerArea>& r) {
      return !r || !Takes(*r) || !area->Overlaps(*r);
    });
  }
  std::erase_if(areas, [](TriggerArea* a) { return !Takes(*a); });

  for (std::size_t i = 0; i < areas.size(); ++i) {
    for (std::size_t j = i + 1; j < areas.size(); ++j) {
      TriggerArea* a = areas[i];
      TriggerArea* b = areas[j];
      if (&a->gameObject() == &b->gameObject()) continue;
      if (Contains(a->touching_, b) || !a->Overlaps(*b)) continue;
      a->touching_.push_back(MakeRef(b));
      b->touching_.push_back(MakeRef(a));
      began.emplace_back(MakeRef(a), MakeRef(b));
    }
  }

  Engine& engine = scene.engine();
  for (auto& [a, b] : began) {
    // An earlier callback may have destroyed or hidden either side.
    if (!a || !b || !Takes(*a) || !Takes(*b)) continue;
    GameObject& objectA = a->gameObject();
    GameObject& objectB = b->gameObject();
    Tell(engine, objectA, objectB);
    Tell(engine, objectB, objectA);
  }
  began.clear();  // holds no object past the step
}

}  // namespace engine
