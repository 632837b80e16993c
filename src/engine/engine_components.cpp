/*
 * Binds each built-in component class to the string name it is registered under, and gives two UI
 * classes a named action. The whole table is filled by one call on the registry passed in, and
 * nothing is kept here.
 */
#include "engine/engine_components.h"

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
#include "engine/render/tile_grid.h"
#include "engine/scene/registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_lines.h"

namespace engine {

// The strings are separate from the C++ class names, so renaming a class leaves its registered
// name unchanged, while editing a string changes the name that lookups must use.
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
  registry.Register<Canvas>("Canvas");
  registry.Register<RectTransform>("RectTransform");
  registry.Register<Image>("Image");
  registry.Register<Panel>("Panel");
  registry.Register<Button>("Button");
  registry.Register<Slider>("Slider");
  registry.Register<UiLines>("UiLines");
  // An action pairs a component name and an action name with a member function pointer. Both
  // classes are registered above before their actions are added.
  registry.RegisterAction<Button>("Button", "Click", &Button::Click);
  registry.RegisterAction<Slider>("Slider", "SetValue", &Slider::SetValue);
  registry.Register<TileGrid>("TileGrid");
}

}  // namespace engine
