// The host's process start and end.
#pragma once

// Prepares the process: a write to a pipe whose reader has gone must fail
// like any other write, not end the process with a signal.
void start_process();

// Writes out and closes every stream still open (their results are ignored),
// then ends the process with `status`.
[[noreturn]] void end_process(int status);
