#pragma once
// The engine's trace kept as records with every value as text, for tests that read it back.
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace testing_support {

struct Record {
  std::string type;
  std::map<std::string, std::string> fields;  // every value as text
  long frame = 0;
  std::string Get(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? "" : it->second;
  }
};

// Appends every trace record of `eng` to `records`. The sink reads the frame through the
// engine itself: a fixture's teardown still traces while its pointer to the engine reads empty.
inline void RecordTrace(engine::Engine& eng, std::vector<Record>& records) {
  eng.traceSink = [&records, e = &eng](const char* type, std::span<const engine::TraceField> fields) {
    Record r{type, {}, e->time().frameCount};
    for (const engine::TraceField& f : fields) {
      switch (f.kind) {
        case engine::TraceField::Kind::Int: r.fields[f.name] = std::to_string(f.i); break;
        case engine::TraceField::Kind::Bool: r.fields[f.name] = f.i ? "true" : "false"; break;
        case engine::TraceField::Kind::Float: r.fields[f.name] = std::to_string(f.f); break;
        case engine::TraceField::Kind::String: r.fields[f.name] = std::string(f.s); break;
      }
    }
    records.push_back(std::move(r));
  };
}

}  // namespace testing_support
