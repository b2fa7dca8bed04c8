/*
 * Saves TEMP and TMP, points both at the given folder and restores them in the destructor.
 */
#include "TemporaryFolder.h"

#include <windows.h>

namespace testsupport {

namespace {

constexpr const wchar_t* kNames[2] = {L"TEMP", L"TMP"};

} // namespace

TemporaryFolder::TemporaryFolder(const std::wstring& folder)
{
    for (int i = 0; i < 2; ++i) {
        const DWORD needed = GetEnvironmentVariableW(kNames[i], nullptr, 0);
        m_had[i] = needed > 0;
        if (m_had[i]) {
            // The first call counts the closing null and the second does not: a value of four
            // characters needs 5, then shrinks to 4.
            m_before[i].resize(needed);
            m_before[i].resize(GetEnvironmentVariableW(kNames[i], m_before[i].data(), needed));
        }
        SetEnvironmentVariableW(kNames[i], folder.c_str());
    }
}

TemporaryFolder::~TemporaryFolder()
{
    for (int i = 0; i < 2; ++i)
        SetEnvironmentVariableW(kNames[i], m_had[i] ? m_before[i].c_str() : nullptr);
}

} // namespace testsupport
