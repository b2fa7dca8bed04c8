#include "scene/ProjectLoader.h"

#include "archive/ArchiveText.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "archive/KR_IOF_R.h"
#include "archive/ResourceBuffer.h"
#include "archive/document/ResourceCache.h"
#include "archive/ResourceModule.h"
#include "archive/ResultCodes.h"
#include "scene/KR_SlideShow_Light.h"

#include <cstdint>
#include <string>

namespace {

[[noreturn]] void FailLoad()
{
    throw ComResultError(D3DAPPERR_MEDIANOTFOUND);
}

} // namespace

std::unique_ptr<KR_SlideShow_Light> LoadProjectBytes(const void* data, std::size_t size,
                                                     std::unique_ptr<KR_DocResManager>& document, bool lasting)
{
    if (!data || size == 0)
        FailLoad();
    ResourceBuffer buffer;
    buffer.Attach(data, size, lasting);

    // The header's text and value do not affect the load; they only have to be there.
    std::wstring headerText;
    std::uint32_t headerValue = 0;
    buffer.ReadWString(headerText);
    buffer.ReadUInt32(headerValue);
    if (buffer.Failed())
        FailLoad();

    KR_IOF_Archive archive(new KR_IOF_R<ResourceBuffer>(buffer));
    std::unique_ptr<KR_SlideShow_Light> show = KR_SlideShow_Light::Read(archive);
    if (!show)
        FailLoad();
    // A new store makes its cache the current one; a failed load puts the previous one back.
    ResourceCache* const previousCache = ResourceCache::Current();
    std::unique_ptr<KR_DocResManager> store(KR_DocResManager::ReadBlock(archive));
    const ArchiveError error = archive.Error();
    // A class without a reader leaves the rest of the project unreadable (records carry no length): the show
    // plays what was read before it, over an empty store of its own. Anything else is a broken project.
    if (error == ArchiveError::UnknownTag) {
        store.reset(new KR_DocResManager());
    } else if (!store || error != ArchiveError::None) {
        store.reset();
        ResourceCache::MakeCurrent(previousCache);
        FailLoad();
    }
    document = std::move(store);
    SetCurrentDocument(document.get());
    return show;
}

std::unique_ptr<KR_SlideShow_Light> LoadProject(std::unique_ptr<KR_DocResManager>& document)
{
    const ResourceBytes bytes = FindResourceBytes(nullptr, kProjectResourceId, QrnResourceType);
    if (!bytes)
        FailLoad();
    // The program's resources stay mapped while it runs.
    return LoadProjectBytes(bytes.data, bytes.size, document, true);
}
