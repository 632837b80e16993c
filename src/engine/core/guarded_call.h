#pragma once
#include <exception>
#include <utility>

namespace engine {

// Calls `fn`; an exception it throws ends there and `onError` gets its message. True when
// `fn` returned normally. Used wherever a platform or the frame loop calls into code that may
// throw, so that one faulty listener or step does not end the stream or the frame.
template <typename F, typename OnError>
bool GuardedCall(F&& fn, OnError&& onError) {
  try {
    std::forward<F>(fn)();
    return true;
  } catch (const std::exception& e) {
    std::forward<OnError>(onError)(e.what());
    return false;
  }
}

}  // namespace engine
