#include "sound/SoundFileTypes.h"

#include <algorithm>
#include <iterator>

namespace {

// Widen this list only with a type seen to play through the file source.
constexpr const wchar_t* kAudioTypes[] = {L"mp3", L"wav",  L"wma",  L"mid", L"midi", L"rmi",
                                          L"aif", L"aiff", L"aifc", L"au",  L"snd"};

} // namespace

std::wstring SoundFileType(const std::wstring& name)
{
    // The path's last part, trailing dots and spaces dropped, then what follows a stream suffix's last colon (npos + 1
    // is 0: a step with nothing to find keeps the whole part, or, for the trailing characters, drops it).
    std::wstring part = name.substr(name.find_last_of(L"\\/") + 1);
    part.erase(part.find_last_not_of(L". ") + 1);
    part.erase(0, part.find_last_of(L':') + 1);
    const std::size_t dot = part.find_last_of(L'.');
    if (dot == std::wstring::npos)
        return std::wstring();
    std::wstring type = part.substr(dot + 1);
    for (wchar_t& c : type)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return type;
}

bool IsAudioType(const std::wstring& type)
{
    return std::find(std::begin(kAudioTypes), std::end(kAudioTypes), type) != std::end(kAudioTypes);
}

bool IsAudioFileName(const std::wstring& name)
{
    return IsAudioType(SoundFileType(name));
}
