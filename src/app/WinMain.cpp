// Entry point of the screensaver.
#include "app/ZererScreensaver.h"
#include "app/Startup.h"

#include <windows.h>
#include <gdiplus.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    // The class registrations and thread slots are set up before the saver object exists, and GDI+
    // is started before it too.
    RunStartupInitialisers();
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR gdiplus = 0;
    Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr);

    CZererScreensaver saver;
    saver.Setup(instance);
    return saver.RunMode();
}
