/*
 * Builds the share's folder chain under the Wine prefix, copies files into it and takes them away
 * again. m_files lists only copies that succeeded, and these are deleted first because
 * RemoveDirectoryW takes only an empty folder.
 */
#include "PlantedShare.h"

#include "TestPaths.h"

#include <windows.h>

namespace testsupport {

PlantedShare::PlantedShare(const std::wstring& host, const std::wstring& share)
    : m_name(L"\\\\" + host + L"\\" + share + L"\\")
{
    m_folder = UnixPathToWindows(EnvValue("WINEPREFIX")) + L"\\dosdevices";
    for (const std::wstring& part : {std::wstring(L"unc"), host, share}) {
        m_folder += L"\\" + part;
        // One call makes one level, so parents come first; a folder that already exists is simply
        // used.
        CreateDirectoryW(m_folder.c_str(), nullptr);
    }
    m_folder += L"\\";
}

PlantedShare::~PlantedShare()
{
    for (const std::wstring& file : m_files)
        DeleteFileW(file.c_str());
    // The share's folder, then its host's.
    std::wstring folder = m_folder.substr(0, m_folder.size() - 1);
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(folder.substr(0, folder.find_last_of(L'\\')).c_str());
}

bool PlantedShare::Plant(const std::wstring& from, const std::wstring& name)
{
    const std::wstring to = m_folder + name;
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
        return false;
    m_files.push_back(to);
    return true;
}

bool PlantedShare::Holds(const std::wstring& name) const
{
    return GetFileAttributesW((m_folder + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace testsupport
