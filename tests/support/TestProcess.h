#pragma once
// The start-up that every test program shares.

namespace testsupport {

// Process start-up that every test program shares (the program's own start-up registrations go here).
void InitTestProcess();

// Ends the program at once with its tests' result, its output flushed.
[[noreturn]] void EndTestProcess(int result);

} // namespace testsupport
