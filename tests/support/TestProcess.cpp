#include "TestProcess.h"

#include "app/Startup.h"

#include <windows.h>

namespace testsupport {

void InitTestProcess()
{
    // A crash must fail the test, not wait for a dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    RunStartupInitialisers();
}

} // namespace testsupport
