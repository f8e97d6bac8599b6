#pragma once
// What the throw hook records (internal to the loop; the hook itself is the
// opt-in vantor::fault_stack target, src/throw_hook.cpp).

#include <typeinfo>

namespace vantor::loop::detail {

inline constexpr int kMaxFrames = 64;

struct ThrowRecord {
  const void* object = nullptr;
  const std::type_info* type = nullptr;
  void* frames[kMaxFrames] = {};
  int depth = 0;
};

// Records the stack of a throw on the calling thread, from `thrower` (the
// return address into the function that threw) outwards.
void recordThrow(const void* object, const std::type_info* type, const void* thrower);
// The newest record on this thread for `object` of `type` (either may be
// null: then it is not compared, but one must be given); null when none.
const ThrowRecord* findThrow(const void* object, const std::type_info* type);
// Called once by the hook as the program starts: throws are recorded.
void noteThrowHook();

}  // namespace vantor::loop::detail
