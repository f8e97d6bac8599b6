#pragma once
// The terminal mode the signal handlers put back (signals.cpp), recorded by
// RawMode (terminal.cpp) before it changes anything.

#include <termios.h>

namespace vantor::term::detail {

// Records, before a change of `fd`'s mode, the mode found there (`saved`,
// what a dying or stopping process puts back) and the one about to be
// applied (`applied`, what a continued process takes back). Only the
// outermost change is recorded: while one is, this returns false and the
// first record stands, since its saved mode is the one the terminal had
// before the program touched it.
bool recordMode(int fd, const termios& saved, const termios& applied);
// Drops the record; by whoever recordMode answered true, after putting the
// saved mode back.
void forgetMode();

}  // namespace vantor::term::detail
