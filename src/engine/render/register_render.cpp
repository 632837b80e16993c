/*
 * Registers the engine's own component types, from rendering, audio, physics and animation, with
 * the registry it is given.
 */
#include "engine/render/register_render.h"

#include "engine/animation/animator.h"
#include "engine/animation/skeleton_animation.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/trigger_area.h"
#include "engine/render/camera.h"
#include "engine/render/camera_shake.h"
#include "engine/render/particle_effect.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/scene/registry.h"

namespace engine {

// Each name is a separate literal, so renaming a class leaves its registered name as it was. A
// further component needs both its include and a line here.
void RegisterEngineComponents(Registry& registry) {
  registry.Register<Camera>("Camera");
  registry.Register<CameraShake>("CameraShake");
  registry.Register<SpriteRenderer>("SpriteRenderer");
  registry.Register<Text>("Text");
  registry.Register<AudioSource>("AudioSource");
  registry.Register<AudioListener>("AudioListener");
  registry.Register<TriggerArea>("TriggerArea");
  registry.Register<ParticleEffect>("ParticleEffect");
  registry.Register<SkeletonAnimation>("SkeletonAnimation");
  registry.Register<Animator>("Animator");
}

}  // namespace engine
