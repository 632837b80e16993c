#include "engine/settings/json_file.h"

#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/file_path.h"
#include "engine/scene/asset_cache.h"

namespace engine {

using nlohmann::json;

namespace {

// Builds the document like the library's own parser does, and knows at every moment
// the JSON path of the value being read, so a refused value can be named.
class PathTrackingBuilder : public nlohmann::json_sax<json> {
 public:
  PathTrackingBuilder(const std::string& file, const std::string& pointer) : file_(file), base_(pointer) {}

  json root;
  // Set when the parse stopped: the whole message, and whether the text itself was broken.
  std::string error;
  bool syntax = false;

  bool null() override { return Put(nullptr); }
  bool boolean(bool v) override { return Put(v); }
  bool number_integer(number_integer_t v) override { return Put(v); }
  bool number_unsigned(number_unsigned_t v) override { return Put(v); }
  bool number_float(number_float_t v, const string_t&) override { return Put(v); }
  bool string(string_t& v) override { return Put(std::move(v)); }
  bool binary(binary_t& v) override { return Put(json::binary(std::move(v))); }

  bool start_object(std::size_t) override { return Open(json::object()); }
  bool key(string_t& k) override {
    keys_.back() = k;
    slot_ = &(*open_.back())[k];
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(json::array()); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) override {
    // 406: a number the text spells out but a double cannot hold (1e400).
    if (e.id == 406) {
      error = file_ + ": " + Pointer() + ": number out of range: " + token;
    } else {
      syntax = true;
      error = file_ + ": not valid JSON (" + e.what() + ")";
    }
    return false;
  }

 private:
  // Where the next value goes: the root, the end of the open array, or the slot of the last key.
  json* Place(json&& v) {
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    json& top = *open_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }
  bool Put(json&& v) {
    Place(std::move(v));
    return true;
  }
  bool Open(json&& container) {
    if (open_.size() >= kMaxJsonDepth) {
      error = file_ + ": " + Pointer() + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    open_.push_back(Place(std::move(container)));
    keys_.emplace_back();
    return true;
  }
  bool Close() {
    open_.pop_back();
    keys_.pop_back();
    return true;
  }
  // The JSON path of the value that comes next.
  std::string Pointer() const {
    std::string p = base_;
    for (std::size_t i = 0; i < open_.size(); ++i) {
      const json& c = *open_[i];
      if (c.is_array()) {
        // An array that holds an open container has already taken it in.
        const std::size_t n = c.size();
        p += "/" + std::to_string(i + 1 < open_.size() && n > 0 ? n - 1 : n);
      } else {
        p += "/" + keys_[i];
      }
    }
    return p.empty() ? "/" : p;
  }

  const std::string& file_;
  const std::string& base_;
  std::vector<json*> open_;
  std::vector<std::string> keys_;
  json* slot_ = nullptr;
};

template <typename Input>
json Parse(Input&& input, const std::string& file, const std::string& pointer) {
  PathTrackingBuilder builder(file, pointer);
  if (!json::sax_parse(std::forward<Input>(input), &builder)) {
    if (builder.error.empty()) builder.error = file + ": not valid JSON";
    if (builder.syntax) throw JsonSyntaxError(builder.error);
    throw InvalidOperationError(builder.error);
  }
  return std::move(builder.root);
}

}  // namespace

json ParseJson(std::istream& in, const std::string& file, const std::string& pointer) {
  return Parse(in, file, pointer);
}

json ParseJson(std::string_view text, const std::string& file, const std::string& pointer) {
  return Parse(text, file, pointer);
}

std::string JsonFileTooLarge(const std::string& file) {
  return file + ": larger than " + std::to_string(kMaxJsonFileBytes) + " bytes, the most a JSON file may hold";
}

json ParseJsonFile(std::istream& in, const std::string& file) {
  // One byte past the limit tells a file that is too large, without reading the rest of it.
  std::string text;
  char chunk[64 * 1024];
  while (text.size() <= kMaxJsonFileBytes && in.read(chunk, sizeof chunk).gcount() > 0)
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw InvalidOperationError(file + ": cannot read file");
  if (text.size() > kMaxJsonFileBytes) throw InvalidOperationError(JsonFileTooLarge(file));
  return ParseJson(std::string_view(text), file);
}

json ReadJsonFile(const std::string& fullPath, const std::string& shownPath) {
  std::ifstream in(FilePath(fullPath), std::ios::binary);
  if (!in) throw InvalidOperationError(shownPath + ": cannot open file (" + MissingFileReason(fullPath) + ")");
  return ParseJsonFile(in, shownPath);
}

}  // namespace engine
