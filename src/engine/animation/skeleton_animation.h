#pragma once
// A small skeletal animation player. Bones are child objects (each may carry a sprite
// renderer as its attachment); named animations move them by keyframes of rotation
// and offset from their rest pose.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class GameObject;

struct BoneKey {
  float time = 0;      // seconds from the animation's start
  float rotation = 0;  // degrees added to the bone's rest rotation
  Vec2 offset{};       // added to the bone's rest position
  void VisitSettings(SettingsVisitor& v) {
    v("time", time);
    v("rotation", rotation);
    v("offset", offset);
  }
};

struct BoneTimeline {
  std::string bone;  // path of the bone below the skeleton's object ("Body/LeftEar")
  std::vector<BoneKey> keys;  // by time
  void VisitSettings(SettingsVisitor& v) {
    v("bone", bone);
    v("keys", keys);
  }
};

struct SkeletonClip {
  std::string name;
  float duration = 1;
  std::vector<BoneTimeline> timelines;
  void VisitSettings(SettingsVisitor& v) {
    v("name", name);
    v("duration", duration);
    v("timelines", timelines);
  }
};

class SkeletonAnimation : public Component {
 public:
  std::vector<SkeletonClip> animations;
  std::string animationName;  // played, looping, from the start; may be empty
  float timeScale = 1;

  void VisitSettings(SettingsVisitor& v) override {
    v("animations", animations);
    v("animationName", animationName);
    v("timeScale", timeScale);
  }
  void Start() override;
  void Update() override;

  // The name of the animation on track 0; empty when none is set.
  const std::string& CurrentAnimationName() const;
  // Sets an animation by name on a track (this player has track 0 only) and poses the
  // bones for its first frame. Throws InvalidOperationError for an unknown name or track.
  void SetAnimation(int track, const std::string& name, bool loop);
  bool HasAnimation(const std::string& name) const { return Find(name) != nullptr; }
  float AnimationTime() const { return time_; }

  // Advances the current animation by `dt` seconds and poses the bones.
  void Step(float dt);

 private:
  struct Bone {
    std::string path;
    Ref<GameObject> object;
    Vec3 restPosition;
    float restRotation = 0;
  };
  const SkeletonClip* Find(const std::string& name) const;
  const SkeletonClip* Current() const;
  void ResolveBones();
  void Pose();

  std::vector<Bone> bones_;
  bool resolved_ = false;
  int current_ = -1;  // index into `animations`
  bool loop_ = true;
  float time_ = 0;
};

}  // namespace engine
