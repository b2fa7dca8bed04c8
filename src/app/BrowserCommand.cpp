/*
 * Turns the registered command for http links into a program path and a command line, then starts
 * it. OpenUrl reads the command from the registry, expands environment variables where the value's
 * type asks for it, and hands it to BuildBrowserCommand, which checks the address and splits and
 * fills the command without touching the system. The program must then exist as a file before a
 * process is created. Every failure on the way returns false, and no process is started.
 */
#include "app/BrowserCommand.h"

#include "app/Settings.h"

#include <windows.h>

#include <cwctype>
#include <vector>

namespace {

constexpr size_t kMaxLine = 260;

// The prefix must be given in lower case, since only the text is folded.
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::towlower(text[i]) != prefix[i])
            return false;
    return true;
}

// An address that stays one argument: http or https, no blanks, quotes or control characters.
bool SafeAddress(const std::wstring& address)
{
    if (!StartsWithNoCase(address, L"http://") && !StartsWithNoCase(address, L"https://"))
        return false;
    for (wchar_t c : address)
        if (c <= L' ' || c == L'"' || c == 0x7F)
            return false;
    return true;
}

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    // The search resumes after the inserted text, so an address that itself contains %1 is not
    // expanded again. An empty `from` would match at every position.
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

bool BuildBrowserCommand(const std::wstring& command, const std::wstring& address, std::wstring& program,
                         std::wstring& line)
{
    // Both outputs are cleared first, so an early return leaves nothing to run.
    program.clear();
    line.clear();
    if (!SafeAddress(address))
        return false;
    size_t p = 0;
    while (p < command.size() && (command[p] == L' ' || command[p] == L'\t'))
        ++p;
    std::wstring arguments;
    // For "C:\B\b.exe" -u "%1" the program is C:\B\b.exe without its quotes, and the arguments
    // start at the blank after the closing quote. A quote that is never closed is refused.
    if (p < command.size() && command[p] == L'"') {
        const size_t end = command.find(L'"', p + 1);
        if (end == std::wstring::npos)
            return false;
        program = command.substr(p + 1, end - p - 1);
        arguments = command.substr(end + 1);
    } else {
        size_t end = p;
        while (end < command.size() && command[end] != L' ' && command[end] != L'\t')
            ++end;
        program = command.substr(p, end - p);
        arguments = command.substr(end);
    }
    // A percent sign here means a placeholder or an unexpanded variable stands where the program's
    // path belongs.
    if (program.empty() || program.find(L'%') != std::wstring::npos) {
        program.clear();
        return false;
    }
    while (!arguments.empty() && (arguments.front() == L' ' || arguments.front() == L'\t'))
        arguments.erase(0, 1);

    const std::wstring quoted = L"\"" + address + L"\"";
    // The quoted form is tried first because the replacement brings its own quotes; replacing the
    // bare %1 inside existing quotes would double them.
    if (arguments.find(L"\"%1\"") != std::wstring::npos)
        ReplaceAll(arguments, L"\"%1\"", quoted);
    else if (arguments.find(L"%1") != std::wstring::npos)
        ReplaceAll(arguments, L"%1", quoted);
    else
        arguments += (arguments.empty() ? L"" : L" ") + quoted;

    line = L"\"" + program + L"\" " + arguments;
    if (line.size() >= kMaxLine) {
        program.clear();
        line.clear();
        return false;
    }
    return true;
}

bool OpenUrl(const wchar_t* address)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    wchar_t stored[kMaxLine + 1] = {};
    DWORD type = 0;
    // One element less than the array is offered, because a registry string may be stored without
    // its terminating zero.
    DWORD size = kMaxLine * sizeof(wchar_t);
    const LONG read =
        RegQueryValueExW(RegKey(opened).Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(stored), &size);
    if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    stored[kMaxLine] = 0;
    std::wstring command = stored;
    if (type == REG_EXPAND_SZ) {
        wchar_t expanded[kMaxLine] = {};
        const DWORD n = ExpandEnvironmentStringsW(stored, expanded, kMaxLine);
        // The returned count includes the terminating zero; a count above the buffer's size means
        // the text did not fit.
        if (n == 0 || n > kMaxLine)
            return false;
        command = expanded;
    }

    std::wstring program, line;
    if (!BuildBrowserCommand(command, address ? address : L"", program, line))
        return false;
    // The path is taken as it stands, with no search along PATH, so a bare program name is found
    // only in the current directory.
    const DWORD attributes = GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // CreateProcessW may write into its command line, so it gets a writable, terminated copy.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    // Closing the handles does not end the browser; it only gives up this process's references to
    // it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
