#pragma once
// Recording the names this process hands to the file system: every file open, module load, search and attribute
// query of any library ends in one of the system's four calls that take a name (NtCreateFile, NtOpenFile,
// NtQueryAttributesFile, NtQueryFullAttributesFile), and the recorder sits in front of those.
#include <string>
#include <vector>

namespace testsupport {

// Records while it lives (one at a time); the calls pass on unchanged. The hooks are put in on first use and stay.
class FileCallRecorder {
public:
    // With a log (a file handle open for writing), each name is also written to it as it is recorded, as a line of
    // UTF-16 text.
    explicit FileCallRecorder(void* log = nullptr);
    ~FileCallRecorder();
    FileCallRecorder(const FileCallRecorder&) = delete;
    FileCallRecorder& operator=(const FileCallRecorder&) = delete;

    // False when a call's entry is not of the form the hook can sit in front of: nothing is recorded then.
    bool Installed() const;
    // The names recorded so far (as the system sees them: "\??\C:\...", "\??\UNC\host\..."), in order.
    std::vector<std::wstring> Names() const;
    // Those of them that hold the text, letter case aside.
    std::vector<std::wstring> NamesHolding(const std::wstring& text) const;
    void Clear();
};

// The names that hold the text, letter case aside.
std::vector<std::wstring> NamesHolding(const std::vector<std::wstring>& names, const std::wstring& text);

} // namespace testsupport
