#pragma once
// Text helpers of the archive: the program's wide string, GUID text, UTF-8 conversion and path pieces.
#include <windows.h>

#include <stdexcept>
#include <string>

using zel_string = std::wstring;

// A COM result raised as an exception (E_OUTOFMEMORY when a system string cannot be allocated).
class ComResultError : public std::runtime_error {
public:
    explicit ComResultError(HRESULT hr) : std::runtime_error("COM call failed"), m_hr(hr) {}
    HRESULT Result() const { return m_hr; }

private:
    HRESULT m_hr;
};

// GUIDs ordered by their 16 bytes in memory order, compared as unsigned bytes.
struct GuidByteLess {
    bool operator()(const GUID& a, const GUID& b) const;
};

// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters, upper case).
std::wstring GuidToText(const GUID& guid);
// Parses the registry form; any other text yields the all-zero GUID.
GUID TextToGuid(const std::wstring& text);

// UTF-8 to wide; raises std::range_error on bytes that are not valid UTF-8.
std::wstring Utf8ToWide(const std::string& text);
std::wstring WideConcat(const std::wstring& head, const wchar_t* tail);
// The part after the last backslash; empty when the path holds none.
std::wstring FileNameFromPath(const std::wstring& path);
