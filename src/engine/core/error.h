#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// The one error type for misuse and bad data. Its message is the game's fixed
// text; the frame loop catches it around every component step, logs it and goes on.
class InvalidOperationError : public std::runtime_error {
 public:
  explicit InvalidOperationError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine
