#pragma once
// Opening the product's web page in the user's browser.
#include <string>

// The program and command line that open `address` with the registered browser command, in its documented form
// (the program, quoted or up to the first blank, then its arguments with "%1" standing for the address). The
// address is passed in quotes in place of "%1", or appended after a blank. False, with nothing to run, for an
// address that is not an http or https address, a command without a program, or a line of 260 characters or more.
bool BuildBrowserCommand(const std::wstring& command, const std::wstring& address, std::wstring& program,
                         std::wstring& line);

// Starts the browser command of HKEY_CLASSES_ROOT "http\shell\open\command" on the address; false when there is
// none, it is not a program on this machine, or it could not be started.
bool OpenUrl(const wchar_t* address);
