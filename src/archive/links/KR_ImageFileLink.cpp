/*
 * Keeps a picture link and its undo control in step, and reads and writes such links. The
 * constructors register the undo member as a control of the link and take a first snapshot of the
 * key. SetFile brings the snapshot up to date, replaces the key and then notifies; RestoreSnapshot
 * puts the snapshot back into the link.
 */
#include "archive/links/KR_ImageFileLink.h"

#include "archive/ArchiveText.h"
#include "archive/KR_IOF_Archive.h"
#include "archive/links/LinkUse.h"

#include <objbase.h>

namespace {

constexpr int ModuleImageId = 62;

} // namespace

void KR_ImageFileLink::UndoImage::OnChanged(MediaControl*)
{
    // No undo manager exists to report a change to: only the snapshot follows the link.
    if (link && !(snapshot == link->key))
        snapshot = link->key;
}

void KR_ImageFileLink::UndoImage::RestoreSnapshot()
{
    if (!link)
        return;
    // The undo control names itself as the source, so the notice goes to the other controls.
    link->key = snapshot;
    link->NotifyChanged(this);
}

KR_ImageFileLink::KR_ImageFileLink(int, const std::wstring& moduleName)
    : KR_FileLink3(ModuleImageId, moduleName), undo(this)
{
    BindUndoControl();
}

KR_ImageFileLink& KR_ImageFileLink::operator=(const KR_ImageFileLink& other)
{
    key = other.key;
    // No notification is sent for a key stored directly, so the snapshot is updated by hand.
    undo.OnChanged(nullptr);
    return *this;
}

KR_ImageFileLink::~KR_ImageFileLink()
{
    // The undo member is destroyed before the base class, which must not keep a pointer to it.
    RemoveControl(&undo);
}

void KR_ImageFileLink::BindUndoControl()
{
    AddControl(&undo);
    undo.OnChanged(nullptr);
}

void KR_ImageFileLink::CreateWithNewGuid()
{
    GUID guid = {};
    CoCreateGuid(&guid);
    key = ResourceKey(GuidToText(guid), 0);
}

void KR_ImageFileLink::SetFile(const std::wstring& path, MediaControl* source)
{
    if (path.empty())
        return;
    // The key may have been written without notification, as ReadImageFileLink does; this catches
    // up before it is replaced.
    undo.OnChanged(nullptr);
    KR_ImageFileLink file;
    if (!SetImageFileInCurrentDocument(file, path))
        file.key = KR_FileLink3(path).key;
    key = file.key;
    NotifyChanged(source);
}

void KR_ImageFileLink::Step(int direction, MediaControl* source)
{
    if (direction >= 0)
        SetFile(std::wstring(), source);
}

void ReadImageFileLink(KR_IOF_Archive& archive, KR_ImageFileLink& link)
{
    ReadFileKey(archive, link.key);
}

void ReadImageFileLinks(KR_IOF_Archive& archive, std::vector<KR_ImageFileLink>& links)
{
    links.clear();
    // An empty name (the four bytes of an empty archive string) and the 8-byte stamp.
    const int count = archive.ReadCount(4 + 8);
    links.reserve(static_cast<std::size_t>(count));
    // A failure ends the loop but keeps the links read so far, so the list is complete only when
    // the archive has not failed.
    for (int i = 0; i < count && !archive.Failed(); ++i) {
        links.emplace_back();
        ReadImageFileLink(archive, links.back());
    }
}

void WriteImageLinks(KR_IOF_Archive& archive, const std::vector<KR_ImageFileLink>& links)
{
    archive->WriteInt(static_cast<int>(links.size()));
    for (const KR_ImageFileLink& link : links)
        WriteUsedImageLink(archive, link);
}

void WriteUsedImageLink(KR_IOF_Archive& archive, const KR_ImageFileLink& link)
{
    MarkImageUsedInCurrentDocument(link);
    WriteFileLink(archive, link);
}
