// The hook on the C++ runtime's throw (the vantor::fault_stack target, which
// a program links on purpose): records the stack of every throw on the
// throwing thread, then hands the throw to the runtime. Both GCC's libstdc++
// and Apple's libc++abi raise every C++ exception through __cxa_throw, and a
// definition in the program itself is found first.

#include <cxxabi.h>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "throw_record.hpp"

namespace vantor::loop::detail {
namespace {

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

// Tells the loop, as the program starts, that throws are recorded.
[[maybe_unused]] const bool announced = [] {
  noteThrowHook();
  return true;
}();

}  // namespace
}  // namespace vantor::loop::detail

// Declared (never returning) in <cxxabi.h>, whose declaration this must match.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  const auto real = vantor::loop::detail::runtimeThrow();
  if (real == nullptr) std::abort();  // no runtime throw to hand on to: nothing sane is left
  vantor::loop::detail::recordThrow(object, type, __builtin_return_address(0));
  real(object, type, destroy);
  std::abort();  // the runtime's throw does not return
}
