/*
 * Runs a state machine that drives sprite frames, skeleton clips and state behaviours from
 * parameters and elapsed time. Resolve checks the data once and turns names into indices; Start
 * then creates the behaviours and enters the first state. Each Update advances the state's time,
 * shows the matching frame, takes at most one transition through Enter, and finally applies the
 * sprite variants. The setters only change the values that Holds and ApplyVariants read, so their
 * effect appears at the next Update. Indices from Resolve match the public lists only while those
 * keep their order.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/skeleton_animation.h"
#include "engine/engine.h"

namespace engine {

namespace {

// Frame times add up with rounding: a time this close to its mark has reached it.
constexpr float kTimeSlack = 1e-4f;

const char* TypeWord(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Trigger:
      return "trigger";
    case AnimatorParameterType::Bool:
      return "bool";
    case AnimatorParameterType::Int:
      return "integer";
  }
  return "parameter";
}

// If and IfNot fit triggers and bools, the four comparisons fit integers only. Greater on a bool
// gives flag false against true, so it is refused.
bool ModeFits(AnimatorConditionMode mode, AnimatorParameterType type) {
  const bool flag = mode == AnimatorConditionMode::If || mode == AnimatorConditionMode::IfNot;
  return flag == (type != AnimatorParameterType::Int);
}

}  // namespace

void Animator::VisitSettings(SettingsVisitor& v) {
  v("parameters", parameters);
  v("states", states);
  v("transitions", transitions);
  v("variants", variants);
  v("skeleton", skeleton);
  v("spriteRenderer", spriteRenderer);
  v("speed", speed);
}

int Animator::StateIndex(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

int Animator::ParameterIndex(std::string_view name, AnimatorParameterType type) const {
  // Fills values_ before a caller indexes it, which lets the setters and getters be used before
  // Start. Bad data therefore throws from the first such call.
  Resolve();
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) {
      // Names are unique, so a match with the wrong type is an error and the search need not go
      // on.
      if (parameters[i].type != type)
        throw InvalidOperationError("Animator parameter \"" + std::string(name) + "\" is not a " + TypeWord(type));
      return static_cast<int>(i);
    }
  throw InvalidOperationError("Animator has no " + std::string(TypeWord(type)) + " \"" + std::string(name) + "\"");
}

// Reads the data without resolving it and does not throw, so a caller can ask here before using a
// setter that would throw for an unknown name.
bool Animator::HasParameter(std::string_view name, AnimatorParameterType type) const {
  return std::any_of(parameters.begin(), parameters.end(),
                     [&](const AnimatorParameter& p) { return p.name == name && p.type == type; });
}

// Names are unique once CheckStatesAndParameters has run.
int Animator::FindParameter(std::string_view name) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

void Animator::CheckStatesAndParameters(const std::string& who) const {
  if (states.empty()) throw InvalidOperationError(who + "no states");
  for (std::size_t i = 0; i < states.size(); ++i) {
    // StateIndex returns the first match, so a repeated name yields a smaller index than i.
    if (StateIndex(states[i].name) != static_cast<int>(i))
      throw InvalidOperationError(who + "two states are named \"" + states[i].name + "\"");
    const AnimatorState& st = states[i];
    // Written as a negation so that NaN is refused too; ShowFrame divides by this value.
    if (!st.frames.empty() && !(st.frameTime > 0))
      throw InvalidOperationError(who + "state \"" + st.name + "\" needs a frameTime above 0");
    if (!st.frames.empty() && !spriteRenderer)
      throw InvalidOperationError(who + "state \"" + st.name + "\" shows sprite frames but there is no spriteRenderer");
    if (!st.skeletonClip.empty() && !(skeleton && skeleton->HasAnimation(st.skeletonClip)))
      throw InvalidOperationError(who + "state \"" + st.name + "\" plays the skeleton clip \"" + st.skeletonClip +
                                  "\", which " + (skeleton ? "the skeleton does not have" : "needs a skeleton"));
  }
  for (std::size_t i = 0; i < parameters.size(); ++i)
    for (std::size_t k = 0; k < i; ++k)
      if (parameters[k].name == parameters[i].name)
        throw InvalidOperationError(who + "two parameters are named \"" + parameters[i].name + "\"");
}

Animator::ResolvedCondition Animator::ResolveCondition(const std::string& who, const AnimatorTransition& t,
                                                       const AnimatorCondition& c) const {
  const int p = FindParameter(c.parameter);
  if (p < 0)
    throw InvalidOperationError(who + "the transition to \"" + t.to + "\" waits for the unknown parameter \"" +
                                c.parameter + "\"");
  const AnimatorParameterType type = parameters[static_cast<std::size_t>(p)].type;
  if (!ModeFits(c.mode, type))
    throw InvalidOperationError(who + "the transition to \"" + t.to + "\" compares the " + TypeWord(type) + " \"" +
                                c.parameter + "\" in a way that does not fit it");
  return {p, c.mode, c.value};
}

// Each transition is filed under every state it leaves from; its conditions lie side by side in `conditions`.
void Animator::ResolveTransitions(const std::string& who, std::vector<ResolvedState>& out,
                                  std::vector<ResolvedCondition>& conditions) const {
  for (const AnimatorTransition& t : transitions) {
    const int to = StateIndex(t.to);
    if (to < 0) throw InvalidOperationError(who + "a transition goes to the unknown state \"" + t.to + "\"");
    if (t.from.empty()) throw InvalidOperationError(who + "the transition to \"" + t.to + "\" comes from no state");
    // The start of the range is taken before the conditions are pushed. With 3 already stored and
    // 2 of its own, the transition covers indices 3 and 4, and every state it leaves from shares
    // that range.
    const ResolvedTransition r{to, conditions.size(), t.conditions.size(), t.hasExitTime, t.exitTime};
    for (const AnimatorCondition& c : t.conditions) conditions.push_back(ResolveCondition(who, t, c));
    for (const std::string& from : t.from) {
      const int f = StateIndex(from);
      if (f < 0) throw InvalidOperationError(who + "a transition comes from the unknown state \"" + from + "\"");
      // Appending keeps the order of the data, which is the priority Update uses when several
      // transitions hold.
      out[static_cast<std::size_t>(f)].out.push_back(r);
    }
  }
}

// The result runs parallel to `variants`: entry i is the parameter index that ApplyVariants reads
// for variant i.
std::vector<int> Animator::ResolveVariants(const std::string& who) const {
  std::vector<int> variantParameters;
  for (const AnimatorVariant& variant : variants) {
    const int p = FindParameter(variant.parameter);
    if (p < 0 || parameters[static_cast<std::size_t>(p)].type != AnimatorParameterType::Int)
      throw InvalidOperationError(who + "a variant reads the unknown integer \"" + variant.parameter + "\"");
    variantParameters.push_back(p);
  }
  return variantParameters;
}

// Does its work once. Everything that can refuse the data runs on local lists first, so a throw
// leaves resolved_ false and the next call checks again instead of using half-built tables.
void Animator::Resolve() const {
  if (resolved_) return;
  const std::string who = "Animator on " + gameObject().name() + ": ";
  CheckStatesAndParameters(who);
  std::vector<ResolvedState> out(states.size());
  std::vector<ResolvedCondition> conditions;
  ResolveTransitions(who, out, conditions);
  std::vector<int> variantParameters = ResolveVariants(who);
  values_.clear();
  // Triggers start unset whatever value the data gives them; bools and integers start from their
  // data value.
  for (const AnimatorParameter& p : parameters)
    values_.push_back(p.type == AnimatorParameterType::Trigger ? 0 : p.value);
  resolvedStates_ = std::move(out);
  conditions_ = std::move(conditions);
  variantParameters_ = std::move(variantParameters);
  resolved_ = true;
}

void Animator::MakeBehaviours() {
  if (behavioursMade_) return;
  // Set before the loop, so a throw halfway does not lead a later call to add the earlier
  // behaviours a second time.
  behavioursMade_ = true;
  for (std::size_t i = 0; i < states.size(); ++i)
    for (const std::string& type : states[i].behaviours) {
      if (!engine().registry().Has(type))
        throw InvalidOperationError("Animator state \"" + states[i].name + "\": unknown behaviour \"" + type + "\"");
      std::unique_ptr<Component> made = engine().registry().Create(type);
      auto* behaviour = dynamic_cast<StateBehaviour*>(made.get());
      if (!behaviour)
        throw InvalidOperationError("Animator state \"" + states[i].name + "\": \"" + type +
                                    "\" is not a state behaviour");
      // The game object takes over the component, and the state keeps only a Ref to it, which
      // Enter checks before each use. resolvedStates_ must already be filled, so Resolve has to
      // run before this method.
      gameObject().AddComponent(std::move(made), type);
      resolvedStates_[i].behaviours.push_back(MakeRef(behaviour));
    }
}

// The order matters: behaviours are stored in the resolved states, and they must exist before
// Enter so that the first state notifies them too. State 0 exists because Resolve refuses an empty
// list. Marking the variants dirty applies them once for the starting values.
void Animator::Start() {
  Resolve();
  MakeBehaviours();
  variantsDirty_ = true;
  Enter(0);
  ApplyVariants();
}

bool Animator::Running() const {
  return !IsDestroyed() && enabled && Started() && gameObject().ActiveInHierarchy();
}

std::string_view Animator::CurrentState() const {
  if (current_ < 0) return {};
  return states[static_cast<std::size_t>(current_)].name;
}

// A skeleton clip's duration comes first, then frame count times frameTime, then the length given
// in the data. The result is divided by both speeds: 10 frames of 0.1 at a combined rate of 2 give
// 0.5. A rate of zero or below leaves the length undivided.
float Animator::StateLength(std::string_view name) const {
  const int i = StateIndex(name);
  if (i < 0) throw InvalidOperationError("Animator has no state \"" + std::string(name) + "\"");
  const AnimatorState& s = states[static_cast<std::size_t>(i)];
  float length = s.length;
  if (!s.skeletonClip.empty() && skeleton) {
    for (const SkeletonClip& clip : skeleton->animations)
      if (clip.name == s.skeletonClip) length = clip.duration;
  } else if (!s.frames.empty()) {
    length = s.frameTime * static_cast<float>(s.frames.size());
  }
  const float rate = s.speed * speed;
  return rate > 0 ? length / rate : length;
}

void Animator::Enter(int state) {
  current_ = state;
  stateTime_ = 0;
  // No frame has index -1, so ShowFrame sets the sprite even when the new state begins on the same
  // frame number the old one showed.
  shownFrame_ = -1;
  const AnimatorState& s = states[static_cast<std::size_t>(state)];
  if (!s.skeletonClip.empty() && skeleton) skeleton->SetAnimation(0, s.skeletonClip, s.loop);
  ShowFrame();
  engine().Trace("state", {{"object", gameObject().name()}, {"state", s.name}});
  // Listeners and behaviours are called last, when the state, its time and its first frame are
  // already in place, so they see the new state if they query the animator.
  stateEnteredDelegates_.Invoke(s.name);
  // A behaviour that fails is reported as its own; the machine and the others go on.
  for (const Ref<StateBehaviour>& b : resolvedStates_[static_cast<std::size_t>(state)].behaviours)
    if (StateBehaviour* behaviour = b.Get()) {
      engine().Guard(*behaviour, "StateEntered", [&] { behaviour->StateEntered(*this, s.name); });
    }
}

void Animator::ShowFrame() {
  const AnimatorState& s = states[static_cast<std::size_t>(current_)];
  if (s.frames.empty() || !spriteRenderer) return;
  const int n = static_cast<int>(s.frames.size());
  // With a frameTime of 0.1, time 0.25 gives frame 2. In a state of 4 frames, frame 5 becomes 1
  // when looping and stays at 3 otherwise.
  int frame = static_cast<int>(std::floor((stateTime_ + kTimeSlack) / s.frameTime));
  frame = s.loop ? frame % n : std::min(frame, n - 1);
  // The sprite is written only when the frame changes, so one set from elsewhere, such as by a
  // variant, stays until the next frame change.
  if (frame == shownFrame_) return;
  shownFrame_ = frame;
  spriteRenderer->sprite = s.frames[static_cast<std::size_t>(frame)];
}

// All conditions must hold, and then the exit time if there is one. A transition with neither
// holds at the first update in its state.
bool Animator::Holds(const ResolvedTransition& t) const {
  for (std::size_t i = t.firstCondition; i < t.firstCondition + t.conditionCount; ++i) {
    const ResolvedCondition& c = conditions_[i];
    const int v = values_[static_cast<std::size_t>(c.parameter)];
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        ok = v != 0;
        break;
      case AnimatorConditionMode::IfNot:
        ok = v == 0;
        break;
      case AnimatorConditionMode::Equals:
        ok = v == c.value;
        break;
      case AnimatorConditionMode::NotEqual:
        ok = v != c.value;
        break;
      case AnimatorConditionMode::Greater:
        ok = v > c.value;
        break;
      case AnimatorConditionMode::Less:
        ok = v < c.value;
        break;
    }
    if (!ok) return false;
  }
  if (!t.hasExitTime) return true;
  const AnimatorState& s = states[static_cast<std::size_t>(current_)];
  const float length = StateLength(s.name);
  // A state without a positive length counts as finished at once, so its exit time does not hold
  // the transition back.
  return length <= 0 || stateTime_ + kTimeSlack >= t.exitTime * length;
}

void Animator::Update() {
  // No state has been entered yet, so there is no time to advance and nothing to index.
  if (current_ < 0) return;
  const AnimatorState& s = states[static_cast<std::size_t>(current_)];
  stateTime_ += time().deltaTime * speed * s.speed;
  ShowFrame();
  // One transition per update, the first that holds in the order of the data.
  for (const ResolvedTransition& t : resolvedStates_[static_cast<std::size_t>(current_)].out) {
    if (!Holds(t)) continue;
    for (std::size_t i = t.firstCondition; i < t.firstCondition + t.conditionCount; ++i) {
      const auto p = static_cast<std::size_t>(conditions_[i].parameter);
      // Only the transition taken uses up its triggers; one that no transition took stays set for
      // later updates. Clearing comes before Enter, so a trigger set again by a behaviour during
      // StateEntered survives.
      if (parameters[p].type == AnimatorParameterType::Trigger) values_[p] = 0;
    }
    // Time past an exit time belongs to the next state, so timed chains keep their pace.
    float carry = 0;
    // Read before Enter resets stateTime_. The slack can let a transition through slightly early,
    // for example at 0.99995 for a mark of 1, and the max turns that negative remainder into 0.
    if (t.hasExitTime) carry = std::max(0.0f, stateTime_ - t.exitTime * StateLength(s.name));
    Enter(t.to);
    // Enter calls listeners and behaviours, so the carried time is applied only if the target is
    // still the current state afterwards.
    if (current_ == t.to) {
      stateTime_ = carry;
      ShowFrame();
    }
    break;
  }
  // Runs after the transitions, so integers changed by behaviours in Enter show in the same
  // update, and a variant written now replaces the frame's sprite on a shared renderer.
  ApplyVariants();
}

void Animator::ApplyVariants() {
  if (!variantsDirty_) return;
  variantsDirty_ = false;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const AnimatorVariant& variant = variants[i];
    // When several variants match on one renderer, the last in the data wins. Without a match the
    // renderer keeps the sprite it has.
    if (variant.renderer && values_[static_cast<std::size_t>(variantParameters_[i])] == variant.value)
      variant.renderer->sprite = variant.sprite;
  }
}

void Animator::SetTrigger(std::string_view name) {
  // The trigger stays set until a transition uses it or ResetTrigger clears it; setting it twice
  // before then counts once.
  values_[static_cast<std::size_t>(ParameterIndex(name, AnimatorParameterType::Trigger))] = 1;
}
void Animator::ResetTrigger(std::string_view name) {
  values_[static_cast<std::size_t>(ParameterIndex(name, AnimatorParameterType::Trigger))] = 0;
}
bool Animator::IsTriggerSet(std::string_view name) const {
  return values_[static_cast<std::size_t>(ParameterIndex(name, AnimatorParameterType::Trigger))] != 0;
}
void Animator::SetBool(std::string_view name, bool value) {
  values_[static_cast<std::size_t>(ParameterIndex(name, AnimatorParameterType::Bool))] = value ? 1 : 0;
}
bool Animator::GetBool(std::string_view name) const {
  return values_[static_cast<std::size_t>(ParameterIndex(name, AnimatorParameterType::Bool))] != 0;
}
void Animator::SetInteger(std::string_view name, int value) {
  int& v = values_[static_cast<std::size_t>(ParameterIndex(name, AnimatorParameterType::Int))];
  // Setting the same value again does not reapply the variants, so calling this every frame costs
  // no sprite writes.
  if (v != value) variantsDirty_ = true;
  v = value;
}
int Animator::GetInteger(std::string_view name) const {
  return values_[static_cast<std::size_t>(ParameterIndex(name, AnimatorParameterType::Int))];
}

// Appends to `out` without clearing it; an unknown state adds nothing. The flag is true for
// transitions that wait for time alone. The pointers lead into `transitions` and hold only while
// that list is unchanged.
void Animator::WaysOut(std::string_view state, std::vector<Way>& out) const {
  Resolve();
  const int from = StateIndex(state);
  if (from < 0) return;
  for (const AnimatorTransition& t : transitions)
    if (std::find(t.from.begin(), t.from.end(), state) != t.from.end())
      out.push_back({t.to, t.hasExitTime && t.conditions.empty(), &t});
}

// Collects each target once, also counting names already in `out` as present. It matches the
// parameter's name and the If mode without looking at its type. The views point into the
// transitions' own strings.
void Animator::TargetsOfTrigger(std::string_view name, std::vector<std::string_view>& out) const {
  for (const AnimatorTransition& t : transitions)
    for (const AnimatorCondition& c : t.conditions)
      if (c.parameter == name && c.mode == AnimatorConditionMode::If &&
          std::find(out.begin(), out.end(), t.to) == out.end())
        out.push_back(t.to);
}

// Looks at the type names in the data, so it answers before the behaviours have been created. An
// unknown state gives false.
bool Animator::StateHasBehaviour(std::string_view state, std::string_view type) const {
  const int i = StateIndex(state);
  if (i < 0) return false;
  const auto& list = states[static_cast<std::size_t>(i)].behaviours;
  return std::find(list.begin(), list.end(), type) != list.end();
}

}  // namespace engine
