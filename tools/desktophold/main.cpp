// desktophold: keeps the Wine desktop open while one session's tests run.
//
// Under Wine the first program that needs the desktop starts its manager (explorer.exe /desktop), and the manager
// keeps that program's standard error open until the desktop closes, a second after its last other user ended. When
// a test program is the one, ctest waits for its output until no program uses the desktop any more, and reports it
// as timed out when that takes longer than its timeout. The test script starts this program with its streams on
// /dev/null before the tests: it opens the desktop, creates the file named by its argument, and stays a user of the
// desktop until the session's Wine server ends it.
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (!GetDesktopWindow())
        return 1;
    // A message-only window: a user of the desktop that nothing sees or activates.
    if (!CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr))
        return 1;
    if (argc > 1) {
        HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (ready != INVALID_HANDLE_VALUE)
            CloseHandle(ready);
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
