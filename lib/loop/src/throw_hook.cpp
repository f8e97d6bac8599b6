// The hook on the C++ runtime's throw: records the stack of every throw on
// the throwing thread, then hands the throw to the runtime. Both GCC's
// libstdc++ and Apple's libc++abi raise every C++ exception through
// __cxa_throw, and a definition in the program itself is found first.

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "fault_stack.hpp"
#include "throw_record.hpp"

namespace vantor::loop::detail {

#if VANTOR_THROW_STACKS

namespace {

// A few, so that an exception thrown and caught while another unwinds does
// not take the place of the one that will reach the loop.
constexpr int kRecords = 4;
thread_local ThrowRecord records[kRecords];
thread_local int nextRecord = 0;

using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

CxaThrow runtimeThrow() {
  static const CxaThrow real = [] {
    void* symbol = ::dlsym(RTLD_NEXT, "__cxa_throw");
    CxaThrow function = nullptr;
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
  }();
  return real;
}

}  // namespace

void recordThrow(const void* object, const std::type_info* type, const void* thrower) {
  ThrowRecord& record = records[nextRecord];
  nextRecord = (nextRecord + 1) % kRecords;
  record.object = object;
  record.type = type;
  constexpr int kOwnFrames = 4;  // this function, the hook, and what a sanitizer may add
  void* frames[kMaxFrames + kOwnFrames];
  const int depth = ::backtrace(frames, kMaxFrames + kOwnFrames);
  // The stack starts at the thrower: the frame the hook returns to.
  int skip = 0;
  while (skip < depth && skip < kOwnFrames && frames[skip] != thrower) ++skip;
  if (skip == depth || skip == kOwnFrames) skip = depth < 2 ? depth : 2;
  record.depth = std::min(depth - skip, kMaxFrames);
  std::memcpy(record.frames, frames + skip, static_cast<std::size_t>(record.depth) * sizeof(void*));
}

const ThrowRecord* findThrow(const void* object, const std::type_info* type) {
  for (int back = 1; back <= kRecords; ++back) {
    const ThrowRecord& record = records[(nextRecord - back + kRecords) % kRecords];
    if (record.depth == 0) continue;
    // The type too: the address alone may be that of an exception long gone.
    const bool sameType = type == nullptr || (record.type != nullptr && *record.type == *type);
    if (sameType && (object == nullptr ? type != nullptr : record.object == object)) return &record;
  }
  return nullptr;
}

bool throwStacksRecorded() { return runtimeThrow() != nullptr; }

#else  // built without the hook: no stack is ever recorded

void recordThrow(const void* /*object*/, const std::type_info* /*type*/, const void* /*thrower*/) {}
const ThrowRecord* findThrow(const void* /*object*/, const std::type_info* /*type*/) { return nullptr; }
bool throwStacksRecorded() { return false; }

#endif

}  // namespace vantor::loop::detail

#if VANTOR_THROW_STACKS

// Declared (never returning) in <cxxabi.h>, whose declaration this must match.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  const auto real = vantor::loop::detail::runtimeThrow();
  if (real == nullptr) std::abort();  // no runtime throw to hand on to: nothing sane is left
  vantor::loop::detail::recordThrow(object, type, __builtin_return_address(0));
  real(object, type, destroy);
  std::abort();  // the runtime's throw does not return
}
#endif
