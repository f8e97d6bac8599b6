#include "fault_stack.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "throw_record.hpp"

namespace vantor::loop::detail {

namespace {

std::string demangle(const char* name) {
  if (name == nullptr) return "?";
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

std::string baseName(const char* path) {
  if (path == nullptr) return "?";
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

std::string hex(std::uintptr_t value) {
  char text[32];
  (void)std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

std::vector<void*> currentExceptionStack(const void* object) {
  const ThrowRecord* record = findThrow(object, abi::__cxa_current_exception_type());
  if (record == nullptr) return {};
  return {record->frames, record->frames + record->depth};
}

std::string currentExceptionType() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  return type != nullptr ? demangle(type->name()) : std::string("unknown type");
}

namespace {

// Code addresses as numbers and back: a frame is shown as offsets, which are
// differences of addresses, and dladdr wants an address inside the call.
std::uintptr_t numberOf(const void* address) {
  return reinterpret_cast<std::uintptr_t>(address);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}
const void* addressOf(std::uintptr_t number) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
  return reinterpret_cast<const void*>(number);
}

}  // namespace

std::string describeStack(const std::vector<void*>& frames) {
  std::string out;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::uintptr_t address = numberOf(frames[i]);
    // Return addresses: the call itself is the byte before.
    const void* inside = addressOf(address - 1);
    std::string line = "  #" + std::to_string(i) + " ";
    Dl_info info{};
    if (::dladdr(inside, &info) != 0) {
      if (info.dli_sname != nullptr) {
        line += demangle(info.dli_sname);
        line += " + ";
        line += hex(address - numberOf(info.dli_saddr));
      } else {
        line += hex(address);
      }
      line += " (";
      line += baseName(info.dli_fname);
      line += " + ";
      line += hex(address - numberOf(info.dli_fbase));
      line += ")";
    } else {
      line += hex(address);
    }
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace vantor::loop::detail
