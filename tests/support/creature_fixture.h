#pragma once
// Creature templates made in code, for tests of creatures and of the player's rules.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/template.h"
#include "game/creatures/combination_type.h"

namespace testing_support {

// A creature with the given look: Npc, WalkBehavior, a 1×1 trigger area, a skeleton with
// "Walk" and "Idle", a looping inedible cloud and (unless `withPoof` is false) an eating
// poof that lives `poofSeconds`.
inline std::shared_ptr<engine::Template> CreatureTemplate(const std::string& name, const game::CombinationType& look,
                                                          bool withPoof = true, float poofSeconds = 0.5f) {
  using nlohmann::json;
  json npc = {{"type", "Npc"},
              {"combinationType",
               {{"earType", static_cast<int>(look.earType)},
                {"wingType", static_cast<int>(look.wingType)},
                {"colorType", static_cast<int>(look.colorType)}}},
              {"inedibleCloud", "Cloud"}};
  if (withPoof) npc["eatingPoof"] = "Poof";
  json children = json::array();
  children.push_back({{"name", "Body"}});
  children.push_back({{"name", "Cloud"},
                      {"components", json::array({{{"type", "ParticleEffect"}, {"looping", true}, {"rate", 5}}})}});
  if (withPoof)
    children.push_back({{"name", "Poof"},
                        {"components", json::array({{{"type", "ParticleEffect"},
                                                     {"duration", poofSeconds},
                                                     {"burst", 6},
                                                     {"lifetime", {poofSeconds, poofSeconds}}}})}});
  json skeleton = {
      {"type", "SkeletonAnimation"},
      {"animationName", "Walk"},
      {"animations",
       json::array({{{"name", "Walk"},
                     {"duration", 1},
                     {"timelines", json::array({{{"bone", "Body"},
                                                 {"keys", json::array({{{"time", 0}}, {{"time", 0.5}, {"rotation", 10}}})}}})}},
                    {{"name", "Idle"}, {"duration", 1}}})}};
  json data = {{"name", name},
               {"components", json::array({npc, {{"type", "WalkBehavior"}}, {{"type", "TriggerArea"}, {"size", {1, 1}}},
                                           skeleton})},
               {"children", children}};
  return std::make_shared<engine::Template>("templates/" + name + ".json", std::make_shared<const json>(std::move(data)));
}

}  // namespace testing_support
