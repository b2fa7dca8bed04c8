#include "TestProcess.h"

#include "app/Startup.h"

#include <windows.h>

#include <cstdio>
#include <iostream>

namespace testsupport {

void InitTestProcess()
{
    // A crash must fail the test, not wait for a dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    RunStartupInitialisers();
}

void EndTestProcess(int result)
{
    // Under Wine an ordinary end runs the exit handlers of the system's libraries, which wait for their threads, after
    // the server has begun the one second it grants a program to end; on a busy machine that took longer and the
    // program was killed after its tests had passed. TerminateProcess ends it without them: the tests have released
    // what they made, and only the output is left to flush.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    ExitProcess(static_cast<UINT>(result));
}

} // namespace testsupport
