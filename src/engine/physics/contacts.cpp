#include "engine/physics/contacts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// Where an area reaches along x, widened a little: the sweep below only proposes pairs,
// Overlaps decides them, so rounding here must never drop a pair that overlaps.
struct Reach {
  float left, right;
  std::uint32_t index;  // into the scene-ordered list of areas
};

Reach ReachOf(const TriggerArea& area, std::uint32_t index) {
  const float x = area.WorldCenter().x;
  const float half = area.shape == TriggerShape::Box ? area.WorldHalfSize().x : area.WorldRadius();
  const float slack = 1e-4f * (std::fabs(x) + half) + 1e-6f;
  return {x - half - slack, x + half + slack, index};
}

// The pairs of `areas` (in scene order) that may overlap, earlier area first, in the order
// a test of every pair would meet them: callbacks run in the same order as before, while the
// cost grows with the areas and their contacts, not with every pair of areas.
const std::vector<std::pair<std::uint32_t, std::uint32_t>>& Candidates(const std::vector<TriggerArea*>& areas) {
  static std::vector<Reach> reaches;
  static std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  reaches.clear();
  pairs.clear();
  for (std::uint32_t i = 0; i < areas.size(); ++i) {
    const Reach r = ReachOf(*areas[i], i);
    // Not a number: an area that can never overlap anything.
    if (r.left <= r.right) reaches.push_back(r);
  }
  std::sort(reaches.begin(), reaches.end(), [](const Reach& a, const Reach& b) {
    return a.left != b.left ? a.left < b.left : a.index < b.index;
  });
  for (std::size_t i = 0; i < reaches.size(); ++i)
    for (std::size_t j = i + 1; j < reaches.size() && reaches[j].left <= reaches[i].right; ++j)
      pairs.emplace_back(std::min(reaches[i].index, reaches[j].index), std::max(reaches[i].index, reaches[j].index));
  std::sort(pairs.begin(), pairs.end());
  return pairs;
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

  for (const auto& [i, j] : Candidates(areas)) {
    TriggerArea* a = areas[i];
    TriggerArea* b = areas[j];
    if (&a->gameObject() == &b->gameObject()) continue;
    if (Contains(a->touching_, b) || !a->Overlaps(*b)) continue;
    a->touching_.push_back(MakeRef(b));
    b->touching_.push_back(MakeRef(a));
    began.emplace_back(MakeRef(a), MakeRef(b));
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
