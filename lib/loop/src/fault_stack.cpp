#include "fault_stack.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "throw_record.hpp"

namespace vantor::loop::detail {

namespace {

// A few, so that an exception thrown and caught while another unwinds does
// not take the place of the one that will reach the loop.
constexpr int kRecords = 4;
thread_local ThrowRecord records[kRecords];
thread_local int nextRecord = 0;

std::atomic<bool> hookInstalled{false};

}  // namespace

void noteThrowHook() { hookInstalled.store(true, std::memory_order_relaxed); }

bool throwStacksRecorded() { return hookInstalled.load(std::memory_order_relaxed); }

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
