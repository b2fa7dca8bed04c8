#pragma once
// The temporary folder pointed elsewhere for a while: GetTempPathW follows TEMP and TMP, in this process and in the
// programs it starts.
#include <string>

namespace testsupport {

// TEMP and TMP name the folder while the object lives; they are put back as they were (or removed) after.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::wstring& folder);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    std::wstring m_before[2];
    bool m_had[2] = {};
};

} // namespace testsupport
