#pragma once
// The start-up that every test program shares.

namespace testsupport {

// Process start-up that every test program shares (the program's own start-up registrations go here).
void InitTestProcess();

} // namespace testsupport
