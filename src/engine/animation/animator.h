#pragma once
// An animation state machine. States play a clip (a skeleton animation by name, or
// frames of sprites) or just last a while; transitions between them wait for their
// conditions on the parameters (triggers, bools and integers) and, where asked, for
// the end of the state's clip. Behaviours attached to a state are told when the
// machine enters it. Variants swap a renderer's sprite by an integer parameter.
//
// Everything is scene data:
//   {"type": "Animator",
//    "parameters": [{"name": "Jump", "type": "Trigger"}, {"name": "DoodadType", "type": "Int", "value": 2}],
//    "states": [{"name": "Idle", "skeletonClip": "Idle"},
//               {"name": "Chew", "length": 0.3, "behaviours": ["EatSound"]}],
//    "transitions": [{"from": ["Idle"], "to": "Chew", "conditions": [{"parameter": "Eat"}]},
//                    {"from": ["Chew"], "to": "Idle", "hasExitTime": true}],
//    "variants": [{"parameter": "DoodadType", "value": 2, "renderer": "Sprite", "sprite": "..."}]}
// The first state is the one the machine starts in.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/callback_list.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/component.h"

namespace engine {

class Animator;
class SkeletonAnimation;

enum class AnimatorParameterType : std::int32_t { Trigger, Bool, Int };
inline std::span<const char* const> EnumNames(AnimatorParameterType) {
  static constexpr const char* names[] = {"Trigger", "Bool", "Int"};
  return names;
}

// How a condition reads its parameter: a trigger or bool that is set (If) or not
// (IfNot); an integer compared with `value`.
enum class AnimatorConditionMode : std::int32_t { If, IfNot, Equals, NotEqual, Greater, Less };
inline std::span<const char* const> EnumNames(AnimatorConditionMode) {
  static constexpr const char* names[] = {"If", "IfNot", "Equals", "NotEqual", "Greater", "Less"};
  return names;
}

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Trigger;
  int value = 0;  // the starting value (bools: 0 or 1)
  void VisitSettings(SettingsVisitor& v) {
    v("name", name);
    v("type", type);
    v("value", value);
  }
};

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  int value = 0;
  void VisitSettings(SettingsVisitor& v) {
    v("parameter", parameter);
    v("mode", mode);
    v("value", value);
  }
};

struct AnimatorTransition {
  std::vector<std::string> from;  // the states it leaves
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold; the triggers among them are consumed
  bool hasExitTime = false;
  float exitTime = 1;  // with hasExitTime: the share of the state's length that must have run
  void VisitSettings(SettingsVisitor& v) {
    v("from", from);
    v("to", to);
    v("conditions", conditions);
    v("hasExitTime", hasExitTime);
    v("exitTime", exitTime);
  }
};

struct AnimatorState {
  std::string name;
  // The clip: a skeleton animation of `skeleton` by name, or sprite frames shown on
  // `spriteRenderer` one `frameTime` each; neither: the state lasts `length` seconds.
  std::string skeletonClip;
  std::vector<Asset<Sprite>> frames;
  float frameTime = 0.1f;
  float length = 0;
  bool loop = true;
  float speed = 1;
  // Registered component types that derive from StateBehaviour; the machine makes one
  // of each on its object and tells it when this state is entered.
  std::vector<std::string> behaviours;
  void VisitSettings(SettingsVisitor& v) {
    v("name", name);
    v("skeletonClip", skeletonClip);
    v("frames", frames);
    v("frameTime", frameTime);
    v("length", length);
    v("loop", loop);
    v("speed", speed);
    v("behaviours", behaviours);
  }
};

// While the integer `parameter` equals `value`, `renderer` shows `sprite`.
struct AnimatorVariant {
  std::string parameter;
  int value = 0;
  Ref<SpriteRenderer> renderer;
  Asset<Sprite> sprite;
  void VisitSettings(SettingsVisitor& v) {
    v("parameter", parameter);
    v("value", value);
    v("renderer", renderer);
    v("sprite", sprite);
  }
};

// A component told when its state of an Animator is entered.
class StateBehaviour : public Component {
 public:
  virtual void StateEntered(Animator& animator, std::string_view state) = 0;
};

class Animator : public Component {
 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::vector<AnimatorVariant> variants;
  Ref<SkeletonAnimation> skeleton;    // plays the skeleton clips
  Ref<SpriteRenderer> spriteRenderer;  // shows the sprite frames
  float speed = 1;                     // on the scaled frame time

  void VisitSettings(SettingsVisitor& v) override;
  void Start() override;
  void Update() override;

  // Parameters by name. Setting a trigger only marks it: the machine's own update
  // consumes it when a transition that waits for it is taken. An unknown name, or a
  // name of another type, throws InvalidOperationError.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  bool HasParameter(std::string_view name, AnimatorParameterType type) const;

  // The state the machine is in ("" before it starts) and how long it has been there.
  std::string_view CurrentState() const;
  float StateTime() const { return stateTime_; }
  // Seconds the state's clip lasts (0: it ends at once); throws for an unknown state.
  float StateLength(std::string_view state) const;
  // Whether the machine takes its steps now (started, on, its object shown).
  bool Running() const;

  // The states a state can go to, each with whether that way waits only for time
  // (exit time, no conditions), for checks of the machine's shape.
  struct Way {
    std::string_view to;
    bool timedOnly;
    const AnimatorTransition* transition;
  };
  void WaysOut(std::string_view state, std::vector<Way>& out) const;
  // States entered by a transition that waits for the trigger `name`.
  void TargetsOfTrigger(std::string_view name, std::vector<std::string_view>& out) const;
  // Whether a state carries a behaviour of the registered type `type`.
  bool StateHasBehaviour(std::string_view state, std::string_view type) const;

  // Called after each state entry, before the state's behaviours.
  using StateEnteredEvent = CallbackList<std::string_view>;
  [[nodiscard]] StateEnteredEvent::Subscription SubscribeStateEntered(const Component& owner,
                                                                      std::function<void(std::string_view)> fn) {
    return stateEnteredDelegates_.Subscribe(owner.life(), std::move(fn));
  }

  // Resolves names and checks the data (once); Start does it, queries do it on demand.
  // Throws InvalidOperationError naming what is wrong.
  void Resolve() const;

 private:
  struct ResolvedCondition {
    int parameter;
    AnimatorConditionMode mode;
    int value;
  };
  struct ResolvedTransition {
    int to;
    std::size_t firstCondition, conditionCount;
    bool hasExitTime;
    float exitTime;
  };
  struct ResolvedState {
    std::vector<ResolvedTransition> out;
    std::vector<Ref<StateBehaviour>> behaviours;
    int clip = -1;  // index of the skeleton clip, if any
  };

  int ParameterIndex(std::string_view name, AnimatorParameterType type) const;
  int StateIndex(std::string_view name) const;
  int FindParameter(std::string_view name) const;
  void CheckStatesAndParameters(const std::string& who) const;
  ResolvedCondition ResolveCondition(const std::string& who, const AnimatorTransition& t,
                                     const AnimatorCondition& c) const;
  void ResolveTransitions(const std::string& who, std::vector<ResolvedState>& out,
                          std::vector<ResolvedCondition>& conditions) const;
  std::vector<int> ResolveVariants(const std::string& who) const;
  bool Holds(const ResolvedTransition& t) const;
  void Enter(int state);
  void ShowFrame();
  void ApplyVariants();
  void MakeBehaviours();

  // Resolved once; mutable so that checks on a machine not yet started can resolve it.
  mutable bool resolved_ = false;
  mutable std::vector<ResolvedState> resolvedStates_;
  mutable std::vector<ResolvedCondition> conditions_;
  mutable std::vector<int> values_;  // per parameter; triggers: 1 while set
  mutable std::vector<int> variantParameters_;
  bool behavioursMade_ = false;
  bool variantsDirty_ = true;

  int current_ = -1;
  float stateTime_ = 0;
  int shownFrame_ = -1;
  StateEnteredEvent stateEnteredDelegates_;
};

}  // namespace engine
