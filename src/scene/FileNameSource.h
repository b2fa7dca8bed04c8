#pragma once
// Where an exported layer is written: an authoring program's file dialog; the player itself never asks for one.
#include <string>

class KR_IOF_Archive;

class FileNameSource {
public:
    // Asks for a file to write, offering the folder, a name and the extension; 1 when one was chosen.
    virtual int AskPath(const std::wstring& folder, const std::wstring& name, const std::wstring& extension) = 0;
    // The archive writing the chosen file, kept by the source; null when it cannot be opened.
    virtual KR_IOF_Archive* Archive() = 0;

protected:
    ~FileNameSource() = default;
};
