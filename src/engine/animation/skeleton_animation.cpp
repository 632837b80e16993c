/*
 * Plays keyframed clips by writing local rotation and position onto child objects. Setting an
 * animation looks up the bones if needed, resets the clock and poses at once; after that each
 * update advances the clock and poses again. A pose is built from the rest values stored with the
 * bones, not from the pose before it, so offsets do not pile up and changing clips needs no
 * undoing.
 */
#include "engine/animation/skeleton_animation.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace engine {

const SkeletonClip* SkeletonAnimation::Find(const std::string& name) const {
  for (const SkeletonClip& clip : animations)
    if (clip.name == name) return &clip;
  return nullptr;
}

const SkeletonClip* SkeletonAnimation::Current() const {
  if (current_ < 0 || static_cast<std::size_t>(current_) >= animations.size()) return nullptr;
  return &animations[static_cast<std::size_t>(current_)];
}

const std::string& SkeletonAnimation::CurrentAnimationName() const {
  static const std::string none;
  const SkeletonClip* clip = Current();
  return clip ? clip->name : none;
}

void SkeletonAnimation::Start() {
  ResolveBones();
  // An animation set before Start is kept; the default only fills an empty slot.
  if (!animationName.empty() && !Current()) SetAnimation(0, animationName, true);
}

// The rest pose is whatever the objects hold at this point, so this has to run before the first
// Pose. Bones of all clips are gathered, one entry per path.
void SkeletonAnimation::ResolveBones() {
  if (resolved_) return;
  resolved_ = true;
  for (const SkeletonClip& clip : animations)
    for (const BoneTimeline& line : clip.timelines) {
      if (std::any_of(bones_.begin(), bones_.end(), [&](const Bone& b) { return b.path == line.bone; })) continue;
      GameObject* object = gameObject().FindChild(line.bone);
      if (!object) throw InvalidOperationError("Bone not found: " + line.bone);
      bones_.push_back(Bone{line.bone, object->ToRef(), object->localPosition, object->localRotation});
    }
}

void SkeletonAnimation::SetAnimation(int track, const std::string& name, bool loop) {
  if (track != 0) throw InvalidOperationError("Only track 0 can hold an animation");
  const SkeletonClip* clip = Find(name);
  if (!clip) throw InvalidOperationError("Animation not found: " + name);
  ResolveBones();
  current_ = static_cast<int>(clip - animations.data());
  loop_ = loop;
  time_ = 0;
  Pose();
}

void SkeletonAnimation::Update() { Step(time().deltaTime); }

void SkeletonAnimation::Step(float dt) {
  const SkeletonClip* clip = Current();
  if (!clip) return;
  time_ += dt * timeScale;
  // With a duration of 1, a time of 1.25 wraps to 0.25 when looping and otherwise stays at 1. The
  // test for a positive duration also keeps fmod from dividing by zero.
  if (clip->duration > 0 && time_ >= clip->duration)
    time_ = loop_ ? std::fmod(time_, clip->duration) : clip->duration;
  Pose();
}

namespace {

// The key pair around `t`, interpolated linearly; before the first key and after the
// last the nearest key holds.
BoneKey Sample(const std::vector<BoneKey>& keys, float t) {
  if (keys.empty()) return {};
  if (t <= keys.front().time) return keys.front();
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const BoneKey& b = keys[i];
    if (t > b.time) continue;
    const BoneKey& a = keys[i - 1];
    const float span = b.time - a.time;
    // With keys at 1 and 3, a time of 1.5 gives a weight of 0.25, so rotations 10 and 30 blend to
    // 15.
    const float w = span > 0 ? (t - a.time) / span : 1.0f;
    BoneKey k;
    k.time = t;
    k.rotation = a.rotation + (b.rotation - a.rotation) * w;
    k.offset = a.offset + (b.offset - a.offset) * w;
    return k;
  }
  return keys.back();
}

}  // namespace

void SkeletonAnimation::Pose() {
  const SkeletonClip* clip = Current();
  for (Bone& bone : bones_) {
    GameObject* object = bone.object.Get();
    if (!object) continue;
    // A bone the current clip does not move keeps this zero key and so returns to rest.
    BoneKey key;
    if (clip)
      for (const BoneTimeline& line : clip->timelines)
        if (line.bone == bone.path) key = Sample(line.keys, time_);
    object->localRotation = bone.restRotation + key.rotation;
    object->localPosition = {bone.restPosition.x + key.offset.x, bone.restPosition.y + key.offset.y,
                             bone.restPosition.z};
  }
}

}  // namespace engine
