#pragma once
// A share as Wine serves it: \\host\share\... names lead to the prefix's dosdevices/unc/<host>/<share> folder, where a
// test puts copies of files that an opener reaching the share would find.
#include <string>
#include <vector>

namespace testsupport {

// The folder with the files planted in it while the object lives; it goes with them.
class PlantedShare {
public:
    explicit PlantedShare(const std::wstring& host, const std::wstring& share = L"share");
    ~PlantedShare();
    PlantedShare(const PlantedShare&) = delete;
    PlantedShare& operator=(const PlantedShare&) = delete;

    // A copy of the file under the name; false when it could not be made.
    bool Plant(const std::wstring& from, const std::wstring& name);
    bool Holds(const std::wstring& name) const;
    // The folder by its local path (through Wine's Z: drive), and the share by its network name, both ending in "\".
    const std::wstring& Folder() const { return m_folder; }
    const std::wstring& NetworkName() const { return m_name; }

private:
    std::wstring m_folder;
    std::wstring m_name;
    std::vector<std::wstring> m_files;
};

} // namespace testsupport
