/*
 * Builds the key that identifies a link, a name with a 64-bit stamp, from a file, a module
 * resource or a stored record, and passes it to and from an archive. Where the stamp is a file's
 * modification time, a changed file gets a new key under the same path.
 */
#include "archive/links/KR_FileLink3.h"

#include "archive/ArchiveText.h"
#include "archive/KR_IOF_Archive.h"
#include "archive/links/LinkUse.h"
#include "archive/NamedData.h"
#include "archive/NetworkNameGate.h"

#include <sys/stat.h>

#include <cwctype>

namespace {

std::int64_t FileStamp(const std::wstring& path)
{
    const std::wstring local = LocalPath(path);
    struct _stat64 info = {};
    return !local.empty() && _wstat64(local.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_mtime) : 0;
}

// Stamps of stored records without an identifier; used on the program's one thread only.
std::int64_t storedRecordCounter = 0;

} // namespace

KR_FileLink3::KR_FileLink3(const std::wstring& path) : key(path, FileStamp(path))
{
}

KR_FileLink3::KR_FileLink3(int resourceId, const std::wstring& moduleName)
    : key(moduleName, static_cast<std::int64_t>(resourceId))
{
}

KR_FileLink3::KR_FileLink3(const StoredResource& record)
{
    if (record.resourceId != 0) {
        key.name = record.sourcePath;
        // Going through 32 unsigned bits makes identifier -1 the stamp 4294967295, where the
        // constructor from an identifier and a module name gives -1; such keys do not match.
        key.stamp = static_cast<std::int64_t>(static_cast<std::uint32_t>(record.resourceId));
    } else {
        key.name = record.name;
        // Records that share a name stay apart this way, but two links built from the same record
        // differ as well.
        key.stamp = storedRecordCounter++;
    }
}

std::wstring KR_FileLink3::ExtensionOf(const std::wstring& name)
{
    // The whole path is searched, so a dot in a folder counts when the file has none: "C:\a.b\cat"
    // gives ".b\cat".
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return std::wstring();
    std::wstring extension = name.substr(dot);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    return extension;
}

std::wstring KR_FileLink3::GetFileName() const
{
    return FileNameFromPath(key.name);
}

bool GuidLess(const GUID& a, const GUID& b)
{
    return GuidByteLess()(a, b);
}

void ReadFileLink(KR_IOF_Archive& archive, KR_FileLink3& link)
{
    ReadFileKey(archive, link.key);
}

void WriteFileLink(KR_IOF_Archive& archive, const KR_FileLink3& link)
{
    WriteFileKey(archive, link.key);
}

void WriteUsedEffectLink(KR_IOF_Archive& archive, const KR_FileLink3& link)
{
    MarkEffectUsedInCurrentDocument(link);
    WriteFileLink(archive, link);
}
