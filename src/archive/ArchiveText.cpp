/*
 * Converts between GUIDs and their registry text, turns UTF-8 into wide text and cuts or joins
 * path strings. Both GUID functions go through SystemString, which owns a BSTR and throws
 * ComResultError when it cannot be allocated, so TextToGuid can throw even though it answers
 * malformed text with an empty GUID.
 */
#include "archive/ArchiveText.h"

#include <oleauto.h>

#include <cstring>
#include <cwctype>

namespace {

// A system string (BSTR) owned for the duration of a conversion.
class SystemString {
public:
    explicit SystemString(const wchar_t* text) : m_text(SysAllocString(text))
    {
        if (!m_text)
            throw ComResultError(E_OUTOFMEMORY);
    }
    SystemString(const SystemString&) = delete;
    SystemString& operator=(const SystemString&) = delete;
    ~SystemString() { SysFreeString(m_text); }
    const wchar_t* Text() const { return m_text; }
    UINT Length() const { return SysStringLen(m_text); }

private:
    BSTR m_text;
};

bool IsRegistryGuidForm(const wchar_t* text, UINT length)
{
    // The 38 characters are 32 hex digits, 4 dashes and 2 braces. Checking the length first keeps
    // the index 37 in range.
    if (length != 38 || text[0] != L'{' || text[37] != L'}')
        return false;
    for (UINT i = 1; i < 37; ++i) {
        // The brace is at 0 and eight digits fill 1 to 8, so the first dash is at 9; groups of
        // four digits put the others at 14, 19 and 24.
        const bool dash = (i == 9 || i == 14 || i == 19 || i == 24);
        if (dash ? text[i] != L'-' : !std::iswxdigit(text[i]))
            return false;
    }
    return true;
}

} // namespace

bool GuidByteLess::operator()(const GUID& a, const GUID& b) const
{
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

std::wstring GuidToText(const GUID& guid)
{
    wchar_t buffer[64] = {};
    StringFromGUID2(guid, buffer, 64);
    SystemString text(buffer);
    return std::wstring(text.Text(), text.Length());
}

GUID TextToGuid(const std::wstring& text)
{
    // The copy ends at the first null character, so anything behind an embedded one is ignored.
    SystemString copy(text.c_str());
    GUID guid = {};
    // Only the registry form goes to the platform: it would look any other text up as a program id.
    if (!IsRegistryGuidForm(copy.Text(), copy.Length()) || FAILED(CLSIDFromString(copy.Text(), &guid)))
        return GUID{};
    return guid;
}

std::wstring Utf8ToWide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int size = static_cast<int>(text.size());
    // This call only counts the wide units; the one below fills a string of that size. The length
    // is passed explicitly, so no terminator is counted.
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (units <= 0)
        throw std::range_error("invalid UTF-8");
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units);
    return wide;
}

std::wstring WideConcat(const std::wstring& head, const wchar_t* tail)
{
    std::wstring joined(head);
    if (tail)
        joined += tail;
    return joined;
}

std::wstring FileNameFromPath(const std::wstring& path)
{
    // "C:\a\b.mp3" gives "b.mp3", and a path that ends in a backslash gives an empty name.
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos)
        return std::wstring();
    return path.substr(slash + 1);
}
