#pragma once
// What the throw hook records (internal to the loop).

#include <typeinfo>

namespace vantor::loop::detail {

inline constexpr int kMaxFrames = 64;

struct ThrowRecord {
  const void* object = nullptr;
  const std::type_info* type = nullptr;
  void* frames[kMaxFrames] = {};
  int depth = 0;
};

// Records the stack of a throw on the calling thread.
void recordThrow(const void* object, const std::type_info* type);
// The newest record on this thread for `object`, or, when `object` is null,
// for an exception of `type`; null when none.
const ThrowRecord* findThrow(const void* object, const std::type_info* type);

}  // namespace vantor::loop::detail
