#pragma once
// The stack where a fault was raised. Unwinding has already left that stack
// by the time the loop catches the fault, so every throw records its stack
// as it is raised (a hook on the C++ runtime's throw, in the opt-in
// vantor::fault_stack target), and the loop looks the record up while it
// handles the exception. Without the hook nothing is recorded.

#include <string>
#include <vector>

namespace vantor::loop::detail {

// Whether throws record their stack in this program (it links the hook).
bool throwStacksRecorded();

// Inside a catch block: the stack recorded on this thread when the exception
// being handled was thrown, from the throwing function outwards; empty when
// none was recorded. `object` is the caught exception's address when known
// (else the record of the newest throw of the same type is taken).
std::vector<void*> currentExceptionStack(const void* object);

// Inside a catch block: the type of the exception being handled, demangled.
std::string currentExceptionType();

// One line per frame: the function (demangled) and offset where the symbol is
// known, and the image with the offset into it.
std::string describeStack(const std::vector<void*>& frames);

}  // namespace vantor::loop::detail
