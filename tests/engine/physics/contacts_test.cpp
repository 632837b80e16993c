/*
 * Checks which trigger areas count as touching and how the start of a contact is reported. Bodies
 * are placed in a scene, the engine runs a frame, and the listener on each body writes
 * "hearer<-other" into one list shared by the whole fixture. Tests compare that list, order
 * included, so the order in which bodies are created matters. The shape cases skip the frame and
 * the list and ask two areas directly whether they overlap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics/trigger_area.h"

#include "support/bare_engine.h"

namespace engine {
namespace {

struct Listener : Component {
  std::vector<std::string>* heard = nullptr;
  // Optional reaction, run after the contact has been written down, so an entry stays even if the
  // reaction destroys the other object.
  std::function<void(GameObject&)> onContact;
  void ContactBegan(GameObject& other) override {
    heard->push_back(gameObject().name() + "<-" + other.name());
    if (onContact) onContact(other);
  }
};

class ContactsTest : public testing_support::BareEngineTest {
 protected:
  ContactsTest() : BareEngineTest(1.0 / 60) {}

  GameObject& Body(const std::string& name, Vec2 at, TriggerShape shape = TriggerShape::Box) {
    GameObject& o = engine_.scene().CreateObject(name);
    o.localPosition = {at.x, at.y, 0};
    auto& area = o.AddComponent<TriggerArea>();
    area.shape = shape;
    // The listener's pointer starts out null and is followed on every contact, so it has to be set
    // before the first frame.
    o.AddComponent<Listener>().heard = &heard_;
    return o;
  }

  std::vector<std::string> heard_;
};

TEST_F(ContactsTest, BothObjectsHearOncePerBeginningInSceneOrder) {
  GameObject& a = Body("A", {0, 0});
  GameObject& b = Body("B", {0.5f, 0});
  Body("C", {5, 0});
  engine_.Frame(0);
  EXPECT_EQ(heard_, (std::vector<std::string>{"A<-B", "B<-A"}));

  heard_.clear();
  engine_.Frame(0);  // still touching: no new beginning
  EXPECT_TRUE(heard_.empty());

  b.localPosition = {3, 0, 0};  // apart
  engine_.Frame(0);
  // Centres 0.9 apart on both axes leave unit boxes a 0.1 overlap. The list was not cleared after
  // the parting, so the check below also shows that parting reports nothing.
  b.localPosition = {0.9f, 0.9f, 0};  // corners overlap again
  engine_.Frame(0);
  EXPECT_EQ(heard_, (std::vector<std::string>{"A<-B", "B<-A"}));
  EXPECT_EQ(a.GetComponent<TriggerArea>()->touching().size(), 1u);
}

TEST_F(ContactsTest, ACrowdBeginsEveryOverlappingPairInSceneOrder) {
  // Boxes edge to edge (they touch exactly), far-off positions, circles and boxes mixed at
  // random: the beginnings are exactly the overlapping pairs, earlier object first.
  std::vector<GameObject*> bodies;
  // Unit boxes spaced 1 apart share an edge; the .5 positions are exact in float, so rounding
  // opens no gap.
  for (int i = 0; i < 6; ++i) bodies.push_back(&Body("Row" + std::to_string(i), {1000.5f + i, 7}));
  std::mt19937 random(7);
  std::uniform_real_distribution<float> at(-6, 6);
  for (int i = 0; i < 60; ++i)
    bodies.push_back(&Body("R" + std::to_string(i), {at(random), at(random) / 4},
                           i % 3 ? TriggerShape::Box : TriggerShape::Circle));
  bodies.push_back(&Body("Far", {-1e6f, 0}));
  std::vector<std::string> expected;
  // Starting j after i visits each pair once, with the earlier object first, which gives the order
  // the frame must reproduce.
  for (std::size_t i = 0; i < bodies.size(); ++i)
    for (std::size_t j = i + 1; j < bodies.size(); ++j)
      if (bodies[i]->GetComponent<TriggerArea>()->Overlaps(*bodies[j]->GetComponent<TriggerArea>())) {
        expected.push_back(bodies[i]->name() + "<-" + bodies[j]->name());
        expected.push_back(bodies[j]->name() + "<-" + bodies[i]->name());
      }
  // Keeps the comparison from passing on a nearly empty crowd: each pair adds two entries, so at
  // least 21 pairs must overlap.
  ASSERT_GT(expected.size(), 40u);
  EXPECT_NE(std::find(expected.begin(), expected.end(), "Row0<-Row1"), expected.end()) << "edges touch";
  engine_.Frame(0);
  EXPECT_EQ(heard_, expected);
}

TEST_F(ContactsTest, ShapesOverlapByTheirWorldSize) {
  struct Case {
    TriggerShape first, second;
    Vec2 at;
    float scale;
    bool touch;
  };
  const std::vector<Case> cases{
      {TriggerShape::Circle, TriggerShape::Circle, {0.99f, 0}, 1, true},
      {TriggerShape::Circle, TriggerShape::Circle, {0.8f, 0.8f}, 1, false},
      {TriggerShape::Box, TriggerShape::Circle, {0.95f, 0.3f}, 1, true},
      {TriggerShape::Box, TriggerShape::Circle, {0.9f, 0.9f}, 1, false},  // past the box's corner
      {TriggerShape::Box, TriggerShape::Box, {1.5f, 0}, 1, false},
      {TriggerShape::Box, TriggerShape::Box, {1.5f, 0}, 2.5f, true},  // the first one scaled up
  };
  for (const Case& c : cases) {
    const auto owned = testing_support::BareEngine(1.0 / 60);
    Engine& engine = *owned;
    GameObject& a = engine.scene().CreateObject("A");
    a.localScale = {c.scale, c.scale, 1};
    a.AddComponent<TriggerArea>().shape = c.first;
    GameObject& b = engine.scene().CreateObject("B");
    b.localPosition = {c.at.x, c.at.y, 0};
    b.AddComponent<TriggerArea>().shape = c.second;
    EXPECT_EQ(a.GetComponent<TriggerArea>()->Overlaps(*b.GetComponent<TriggerArea>()), c.touch)
        << c.at.x << "," << c.at.y << " scale " << c.scale;
  }
}

TEST_F(ContactsTest, HiddenAreasTouchNothingAndBeginAnewWhenShown) {
  Body("A", {0, 0});
  GameObject& b = Body("B", {0.2f, 0});
  b.SetActive(false);
  engine_.Frame(0);
  EXPECT_TRUE(heard_.empty());
  b.SetActive(true);
  engine_.Frame(0);
  EXPECT_EQ(heard_.size(), 2u);
  b.SetActive(false);
  engine_.Frame(0);
  b.SetActive(true);
  engine_.Frame(0);
  // Two entries from the first showing plus two from the second.
  EXPECT_EQ(heard_.size(), 4u);
}

TEST_F(ContactsTest, AnObjectDestroyedByAContactHearsNoMore) {
  GameObject& a = Body("A", {0, 0});
  // Held as a Ref because the object is gone after the frame, when a plain reference would dangle.
  Ref<GameObject> b = Body("B", {0.2f, 0}).ToRef();
  Body("C", {-0.2f, 0});
  a.GetComponent<Listener>()->onContact = [&](GameObject& other) {
    if (other.name() == "B") engine_.scene().Destroy(other);
  };
  engine_.Frame(0);
  // A hears B (and destroys it), B hears nothing; A and C still meet.
  EXPECT_EQ(heard_, (std::vector<std::string>{"A<-B", "A<-C", "C<-A"}));
  EXPECT_FALSE(b) << "destroyed, and swept at the end of the frame";
}

}  // namespace
}  // namespace engine
