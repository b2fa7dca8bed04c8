/*
 * Keeps one document's pictures, effects, meshes, frame lists and target sets by key, and makes
 * the device objects from stored bytes when they are first asked for. Requests note the current
 * use mark, which ReleaseUnused later compares to drop what has not been asked for lately. For
 * saving, the Mark and Stage calls copy what is in use into the staging maps, then Save writes and
 * empties them; Load goes the other way through the same maps. Around a device reset,
 * ReleaseDeviceResources must come before and ResetDeviceResources after.
 */
#include "archive/document/KR_DocResManager.h"

#include "archive/document/CheckedEffect.h"
#include "archive/document/CheckedPicture.h"
#include "archive/document/ImagePack.h"
#include "archive/KR_IOF_Archive.h"
#include "archive/links/LinkUse.h"
#include "archive/NetworkNameGate.h"
#include "archive/document/ResourceCache.h"
#include "archive/ResourceModule.h"
#include "archive/document/ResourcePack.h"
#include "archive/ThreadSlot.h"
#include "render/PingPongTarget.h"
#include "render/RenderGlobals.h"
#include "render/ZEL_LosableObj.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

bool IsModuleLink(const ResourceKey& link)
{
    return KR_FileLink3::ExtensionOf(link.name) == L".dll";
}

// For a module link the key's stamp serves as the resource id, narrowed to int.
int ResourceIdOf(const ResourceKey& link)
{
    return static_cast<int>(link.stamp);
}

// The frames of an image block: an image pack when it starts with ":ZEL:", otherwise one frame of its bytes.
void AddBlockFrames(const void* data, std::size_t size, const std::wstring& name, ImageFrameList& frames)
{
    // A block that has the mark but does not read as a complete pack adds nothing, which lets
    // LoadLinkBytes fall back on the stored records.
    if (HasImagePackMagic(data, size))
        ReadImagePack(data, size, frames);
    else
        frames.push_back(ImageFrameBuffer::FromBytes(data, static_cast<int>(size), 0.0f, name));
}

// Calls visit(object) for every registered object still registered when its turn comes: an object may register or
// remove others (or itself) from inside its call.
template <class Visit>
void ForEachLosable(std::map<ResourceKey, ZEL_LosableObj*>& registry, Visit visit)
{
    // The walk uses a copy because erasing from the map during a visit could invalidate the
    // iterator in use. The pointer is compared as well as the key, so a different object
    // registered under the same key meanwhile is not called. Objects added during the walk wait
    // for the next one.
    std::vector<std::pair<ResourceKey, ZEL_LosableObj*>> objects(registry.begin(), registry.end());
    for (auto& [key, object] : objects) {
        auto found = registry.find(key);
        if (found != registry.end() && found->second == object && object)
            visit(*object);
    }
}

} // namespace

KR_DocResManager* CurrentDocument()
{
    return static_cast<KR_DocResManager*>(CurrentDocumentStore());
}

void SetCurrentDocument(KR_DocResManager* document)
{
    SetThreadSlotValue(CurrentDocumentSlot, static_cast<ZEL_DocResManager*>(document));
    // The cache changes together with the document, so textures are not made through another
    // document's cache. A null document clears both.
    ResourceCache::MakeCurrent(document ? document->resourceCache.get() : nullptr);
}

void MarkEffectUsedInCurrentDocument(const ResourceKey& link)
{
    if (KR_DocResManager* document = CurrentDocument())
        document->MarkEffectUsed(link);
}

void MarkImageUsedInCurrentDocument(const ResourceKey& link)
{
    if (KR_DocResManager* document = CurrentDocument())
        document->MarkImageUsed(link);
}

bool SetImageFileInCurrentDocument(KR_ImageFileLink& link, const std::wstring& path)
{
    KR_DocResManager* document = CurrentDocument();
    if (!document)
        return false;
    document->SetImageFile(link, path, 0.0f);
    return true;
}

KR_DocResManager::KR_DocResManager() : resourceCache(std::make_unique<ResourceCache>())
{
}

KR_DocResManager::~KR_DocResManager()
{
    // Done while the maps are still alive, since registered objects are called and may remove
    // themselves from the registry.
    ReleaseDeviceResources();
    // The slot is cleared only when it holds this document; destroying another one leaves the
    // current document in place.
    if (CurrentDocumentStore() == this)
        SetThreadSlotValue(CurrentDocumentSlot, nullptr);
}

DocumentBlockMaps KR_DocResManager::StagingMaps()
{
    return {savedImages, savedDelays, savedEffects, savedGuidPictures, loadedFrameLists};
}

void KR_DocResManager::Save(KR_IOF_Archive& archive)
{
    // The staging maps must be filled by the Mark and Stage calls before each save. Writing
    // empties them, so a second save straight after the first would write five zero counts.
    archive.WriteBlockHeader(DocumentBlockTag, DocumentBlockVersion);
    SaveResources(archive);
}

bool KR_DocResManager::SaveResources(KR_IOF_Archive& archive)
{
    WriteDocumentBlockFields(archive, StagingMaps());
    return true;
}

bool KR_DocResManager::Load(KR_IOF_Archive& archive, int version)
{
    // Pictures are made when a slide that shows them asks for them, not all at once.
    LoadDocumentBlock(archive, version, StagingMaps(), {storedResources, pictureRecords, guidTextures, frameLists},
                      *resourceCache, false);
    return true;
}

// The caller owns the returned document. A failed header read or a different tag gives null, but a
// block cut short after its header still gives a document, with nothing filed in it; the archive's
// failed state tells the two apart.
KR_DocResManager* KR_DocResManager::ReadBlock(KR_IOF_Archive& archive)
{
    std::wstring tag;
    int version = 0;
    archive->ReadWString(tag);
    archive->ReadInt(version);
    if (archive.Failed() || tag != DocumentBlockTag)
        return nullptr;
    auto* document = new KR_DocResManager();
    document->Load(archive, version);
    return document;
}

// Tries the link's own source first, a module resource or a local file, and falls back on the
// project's records when that yields no frame. A .gif link goes straight to the records. The
// result is true even without frames, so callers look at the list. The list should come in empty:
// frames already in it would suppress the fallback.
bool KR_DocResManager::LoadLinkBytes(const KR_FileLink3& link, ImageFrameList& frames)
{
    const std::wstring extension = link.GetExtension();
    if (extension == L".dll") {
        const ResourceBytes bytes =
            FindResourceBytes(LoadResourceModule(link.key.name), ResourceIdOf(link), QrnResourceType);
        if (bytes)
            AddBlockFrames(bytes.data, bytes.size, link.GetFileName(), frames);
    } else if (extension != L".gif") {
        // Frame sizes are ints, hence the INT_MAX limit.
        const std::vector<unsigned char> bytes = ReadLocalFile(link.key.name, INT_MAX);
        // Five bytes or fewer are passed over, as a pack's mark alone takes five.
        if (bytes.size() > 5)
            AddBlockFrames(bytes.data(), bytes.size(), link.GetFileName(), frames);
    }
    if (frames.empty())
        AddStoredFrames(link, frames);
    return true;
}

void KR_DocResManager::AddStoredFrames(const KR_FileLink3& link, ImageFrameList& frames) const
{
    const auto stored = storedResources.find(link.key);
    if (stored == storedResources.end())
        return;
    const auto picture = pictureRecords.find(link.key);
    const std::vector<float>* delays = picture != pictureRecords.end() ? &picture->second.delays : nullptr;
    const std::vector<StoredResource>& records = stored->second;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].Size() <= 0)
            continue;
        // Delays count only when there is one per record; three records with a single delay all
        // get 0. The index is the record's own, so skipping an empty record does not shift the
        // rest: with delays 0.1, 0.2, 0.3 and an empty second record, the third still gets 0.3.
        const float delay = delays && delays->size() == records.size() ? (*delays)[i] : 0.0f;
        frames.push_back(ImageFrameBuffer::FromRecord(records[i], delay, link.GetFileName()));
    }
}

PictureTextures& KR_DocResManager::GetImageTexture(const ResourceKey& link)
{
    PictureTextures& picture = pictureRecords[link];
    // Noted even when the textures are already there, otherwise a picture in steady use would look
    // unused to ReleaseUnused.
    NoteUse(link);
    if (!picture.textures.empty())
        return picture;
    std::vector<StoredResource>& stored = storedResources[link];
    // An empty name is treated like a module link, with the stamp as resource id.
    const bool moduleLink = IsModuleLink(link) || link.name.empty();
    const bool storedBytes =
        std::any_of(stored.begin(), stored.end(), [](const StoredResource& record) { return record.Size() > 0; });
    // The records the project files for the link (a built-in picture's bytes among them), as the store loaded them.
    if (!stored.empty() && (!moduleLink || storedBytes)) {
        FilePicture(picture, stored, *resourceCache);
    } else if (moduleLink) {
        StoredResource record(ResourceIdOf(link), link.name);
        picture.Assign(resourceCache->LoadTexture(record));
        if (stored.empty())
            stored.push_back(std::move(record));
    }
    return picture;
}

void KR_DocResManager::DecodeAhead(const ResourceKey& link)
{
    // Lookups use find, so asking ahead files no empty entries, and no use is noted for the link.
    const auto loaded = pictureRecords.find(link);
    if (loaded != pictureRecords.end() && !loaded->second.textures.empty())
        return;
    const auto stored = storedResources.find(link);
    if (stored == storedResources.end() || stored->second.size() != 1)
        return;
    // A named record is loaded from its bytes (ResourceCache::LoadTexture).
    const StoredResource& record = stored->second.front();
    if (!record.name.empty() && record.SharesLastingData())
        resourceCache->DecodeAhead(record.Data(), record.Size());
}

std::vector<PictureTextures> KR_DocResManager::GetImageTextures(const std::vector<KR_ImageFileLink>& links)
{
    // Results match the links by index: a repeated link appears again, and one that could not be
    // loaded still takes its place.
    std::vector<PictureTextures> pictures;
    pictures.reserve(links.size());
    for (const KR_ImageFileLink& link : links)
        pictures.push_back(GetImageTexture(link));
    return pictures;
}

PictureTextures& KR_DocResManager::GetResourcePackTextures(const ResourceKey& link)
{
    PictureTextures& picture = pictureRecords[link];
    NoteUse(link);
    if (!picture.textures.empty())
        return picture;
    std::vector<StoredResource>& stored = storedResources[link];
    // When the module or its resource is not found, the textures are made from whatever records
    // the project already filed for the link.
    const ResourceBytes bytes = FindResourceBytes(LoadResourceModule(link.name), ResourceIdOf(link), QrnResourceType);
    if (bytes)
        ReadResourcePack(bytes.data, bytes.size, picture.delays, stored);

    picture.ReleaseTextures();
    picture.textures.reserve(stored.size());
    for (const StoredResource& record : stored) {
        TextureInfo info = resourceCache->LoadTexture(record);
        picture.textures.push_back(std::move(info.texture));
        picture.width = info.width;
        picture.height = info.height;
        picture.aspect = info.aspect;
    }
    return picture;
}

std::vector<PictureTextures> KR_DocResManager::GetResourcePacks(const std::vector<KR_ImageFileLink>& links)
{
    std::vector<PictureTextures> pictures;
    pictures.reserve(links.size());
    for (const KR_ImageFileLink& link : links)
        pictures.push_back(GetResourcePackTextures(link));
    return pictures;
}

std::vector<StoredResource>& KR_DocResManager::GetStoredResources(const ResourceKey& key)
{
    // An unknown key gets an empty entry. The reference outlives later additions under other keys,
    // because map nodes do not move.
    return storedResources[key];
}

StoredResource* KR_DocResManager::GetStoredResource(const KR_FileLink3& link)
{
    // The pointer leads into the link's vector, so adding records to that entry can leave it
    // dangling. Null means the link has no records and does not name a module to load one from.
    auto found = storedResources.find(link);
    if (found != storedResources.end() && !found->second.empty())
        return &found->second.front();
    if (!IsModuleLink(link))
        return nullptr;
    std::vector<StoredResource>& stored = storedResources[link];
    stored.emplace_back(ResourceIdOf(link), link.key.name);
    stored.back().LoadBytes();
    return &stored.back();
}

const MeshBuffers& KR_DocResManager::GetMesh(const ResourceKey& link, UINT vertexSize)
{
    MeshBuffers& mesh = meshes[link];
    NoteUse(link);
    // A vertex count of 0 marks a mesh not yet made, so a failed build is tried again on the next
    // call. The vertexSize argument matters only while building; a later call with another size
    // gets the mesh already held.
    if (mesh.vertexCount != 0)
        return mesh;
    std::vector<StoredResource>& stored = storedResources[link];
    if (stored.empty()) {
        stored.emplace_back(ResourceIdOf(link), link.name);
        stored.back().LoadBytes();
    }
    const StoredResource& record = stored.front();
    mesh = BuildMeshFromMemory(record.Data(), static_cast<DWORD>(record.Size()), vertexSize);
    return mesh;
}

SafeRelease<ID3DXEffect> KR_DocResManager::GetEffect(const ResourceKey& link)
{
    SafeRelease<ID3DXEffect>& effect = effects[link];
    NoteUse(link);
    if (!effect) {
        std::vector<StoredResource>& stored = storedResources[link];
        if (stored.empty())
            stored.emplace_back(ResourceIdOf(link), link.name);
        // Bytes found in the module replace the stored ones before compiling; without them the
        // project's own copy is used.
        if (HMODULE module = LoadResourceModule(link.name)) {
            const ResourceBytes bytes = FindResourceBytes(module, ResourceIdOf(link), RT_RCDATA);
            if (bytes)
                stored.back().SetData(bytes.data, static_cast<int>(bytes.size));
        }
        const StoredResource& record = stored.back();
        // On failure the entry stays in the map as null. The next call tries again, and the
        // device-loss loops have to skip such entries.
        if (!CurrentDevice || !record.Data() || record.Size() <= 0 ||
            FAILED(CreateCheckedEffect(CurrentDevice, record.Data(), static_cast<std::size_t>(record.Size()),
                                       effect.Out())))
            return nullptr;
    }
    return effect;
}

IDirect3DTexture9* KR_DocResManager::GetGuidTexture(const GuidResourceKey& key)
{
    if (const auto held = guidTextures.find(key); held != guidTextures.end() && held->second)
        return held->second.Get();
    // A key without a picture (every glow and target set of a layer has a fresh one) files no entry.
    const auto frames = frameLists.find(ResourceKeyFromGuid(key.guid));
    // Only a list of exactly one frame counts as a GUID picture; a longer one is an animation and
    // gives null.
    if (!CurrentDevice || frames == frameLists.end() || frames->second.size() != 1)
        return nullptr;
    const ImageFrameBuffer& frame = frames->second.front();
    SafeRelease<IDirect3DTexture9> texture;
    if (frame.Data() && frame.size > 0)
        CreateCheckedTexture(CurrentDevice, frame.Data(), static_cast<std::size_t>(frame.size), TextureRequest(),
                             nullptr, texture.Out());
    if (!texture)
        return nullptr;
    // The map keeps the reference and the caller gets a borrowed pointer.
    return (guidTextures[key] = std::move(texture)).Get();
}

PingPongTarget* KR_DocResManager::GetTargetSurface(const GuidResourceKey& key)
{
    // Unlike GetGuidTexture this files an entry for any key. The document owns the set, and the
    // pointer is good only until ReleaseUnused erases it.
    std::unique_ptr<PingPongTarget>& set = targetSets[key];
    m_guidUse[key] = m_useMark;
    if (!set) {
        set = std::make_unique<PingPongTarget>();
        // The set starts from the key's picture; for a key without one, a null texture is passed.
        set->CreateFrom(GetGuidTexture(key), kTargetSetSize, kTargetSetSize);
    }
    return set.get();
}

KR_ImageFileLink KR_DocResManager::ImportImage(const StoredResource& record)
{
    const KR_FileLink3 link(record);
    std::vector<StoredResource>& stored = storedResources[link];
    // Records already stored for the link stay, while the texture is made anew from the given
    // record on every import.
    if (stored.empty())
        stored.push_back(record);
    pictureRecords[link].Assign(resourceCache->LoadTexture(record));
    NoteUse(link);
    return KR_ImageFileLink(link.key);
}

KR_ImageFileLink KR_DocResManager::ImportImageList(const std::vector<StoredResource>& records,
                                                   const std::vector<float>& delays)
{
    if (records.empty())
        return KR_ImageFileLink();
    // The whole list is filed under the first record's link. If that link already has textures,
    // the given records and delays are ignored and the link alone is returned.
    const KR_FileLink3 link(records.front());
    PictureTextures& picture = pictureRecords[link];
    NoteUse(link);
    if (picture.textures.empty()) {
        std::vector<StoredResource>& stored = storedResources[link];
        picture.textures.reserve(records.size());
        for (const StoredResource& record : records) {
            TextureInfo info = resourceCache->LoadTexture(record);
            picture.textures.push_back(std::move(info.texture));
            picture.width = info.width;
            picture.height = info.height;
            picture.aspect = info.aspect;
            stored.push_back(record);
        }
        picture.delays = delays;
    }
    return KR_ImageFileLink(link.key);
}

void KR_DocResManager::SetImageFile(KR_ImageFileLink& link, const std::wstring& path, float delay)
{
    link.key = KR_FileLink3(path).key;
    PictureTextures& picture = GetImageTexture(link);
    // Only a single display time can be set this way. A delay of 5 fills an empty list or replaces
    // a lone value, but a list such as 0.1, 0.1, 0.1 belongs to an animation and stays. Zero, as
    // passed by SetImageFileInCurrentDocument, changes nothing.
    if (delay > 0.0f) {
        if (picture.delays.empty())
            picture.delays.push_back(delay);
        else if (picture.delays.size() == 1)
            picture.delays.front() = delay;
    }
}

void KR_DocResManager::ReleaseDeviceResources()
{
    ForEachLosable(losableObjects, [](ZEL_LosableObj& object) { object.OnLostDevice(); });
    // The flag pairs the effect calls: releasing twice in a row, as when the destructor follows a
    // lost device, gives each effect one OnLostDevice. Registered objects have no such guard and
    // are called each time.
    if (!m_effectsLost) {
        for (auto& [key, effect] : effects)
            if (effect)
                effect->OnLostDevice();
        m_effectsLost = true;
    }
    for (auto& [key, set] : targetSets)
        if (set)
            set->ReleaseTextures();
}

void KR_DocResManager::ResetDeviceResources()
{
    ForEachLosable(losableObjects, [](ZEL_LosableObj& object) { object.OnResetDevice(); });
    if (m_effectsLost) {
        for (auto& [key, effect] : effects)
            if (effect)
                effect->OnResetDevice();
        m_effectsLost = false;
    }
    for (auto& [key, set] : targetSets) {
        // The set object survived the release and still supplies its width and height. What had
        // been drawn into it is gone; it starts again from the key's picture.
        if (set)
            set->CreateFrom(GetGuidTexture(key), set->width, set->height);
    }
}

// Follows the cases in which GetImageTexture can load again. A picture with neither a module nor
// records would be lost for good if its textures were released.
bool KR_DocResManager::CanRemakePicture(const ResourceKey& link) const
{
    if (IsModuleLink(link) || link.name.empty())
        return true;
    const auto stored = storedResources.find(link);
    return stored != storedResources.end() && !stored->second.empty();
}

void KR_DocResManager::ReleaseUnused(unsigned mark)
{
    for (auto use = m_keyUse.begin(); use != m_keyUse.end();) {
        // A use equal to the mark is kept: with mark 5, entries last used at 5 or later stay and
        // those at 4 go.
        if (use->second >= mark) {
            ++use;
            continue;
        }
        const ResourceKey& key = use->first;
        // Only the textures go. The record stays with its delays, and references handed out by
        // GetImageTexture stay valid.
        if (auto picture = pictureRecords.find(key); picture != pictureRecords.end() && CanRemakePicture(key))
            picture->second.ReleaseTextures();
        // Frames are made again from their frame list, which stays.
        if (auto frames = frameRecords.find(key); frames != frameRecords.end()) {
            const auto list = frameLists.find(key);
            if (list != frameLists.end() && !list->second.empty())
                frames->second.ReleaseTextures();
        }
        // Meshes are made again from their stored records (or their module). Effects stay: a project has few, and
        // each one made again costs the platform's effect and shader compilers memory they never give back.
        meshes.erase(key);
        // Erased last, because key refers into this entry. The next request for the link notes it
        // again.
        use = m_keyUse.erase(use);
    }
    for (auto use = m_guidUse.begin(); use != m_guidUse.end();) {
        if (use->second >= mark) {
            ++use;
            continue;
        }
        targetSets.erase(use->first);
        use = m_guidUse.erase(use);
    }
    // Runs after the releases above, when this document has let go of the textures it no longer
    // needs.
    resourceCache->ReleaseUnheld();
}

bool KR_DocResManager::MarkEffectUsed(const ResourceKey& link)
{
    if (link.name.empty())
        return true;
    auto stored = storedResources.find(link);
    // A copy is staged, so the store stays whole when saving empties the staging maps. A link
    // without records is still staged, with an empty list.
    savedEffects[link] = stored != storedResources.end() ? stored->second : std::vector<StoredResource>();
    return true;
}

bool KR_DocResManager::StageGuidPicture(const GuidResourceKey& key)
{
    const auto frames = frameLists.find(ResourceKeyFromGuid(key.guid));
    if (frames == frameLists.end() || frames->second.size() != 1 || !frames->second.front().Data())
        return false;
    const ImageFrameBuffer& frame = frames->second.front();
    StageGuidPicture(key, frame.Data(), static_cast<int>(frame.size));
    return true;
}

bool KR_DocResManager::StageGuidPicture(const GuidResourceKey& key, IDirect3DTexture9* made)
{
    // The original encoded bytes are preferred, which avoids encoding the picture again; the
    // texture is saved as PNG only when there are none.
    if (StageGuidPicture(key))
        return true;
    ID3DXBuffer* encoded = nullptr;
    if (!made || FAILED(D3DXSaveTextureToFileInMemory(&encoded, D3DXIFF_PNG, made, nullptr)) || !encoded)
        return false;
    StageGuidPicture(key, encoded->GetBufferPointer(), static_cast<int>(encoded->GetBufferSize()));
    encoded->Release();
    return true;
}

void KR_DocResManager::StageGuidPicture(const GuidResourceKey& key, const void* bytes, int size)
{
    GuidPicture record;
    record.key = key;
    record.picture.SetData(bytes, size);
    // The set orders by GUID alone, so staging the same GUID twice before a save keeps the first
    // picture.
    savedGuidPictures.insert(std::move(record));
}

bool KR_DocResManager::MarkImageUsed(const ResourceKey& link)
{
    if (link.name.empty())
        return true;
    auto frames = frameRecords.find(link);
    // A picture filed in the project keeps its stored records even when its frames were asked for: they are made
    // from those records again after loading, and the other users of the link need them.
    const auto records = storedResources.find(link);
    const bool filed =
        records != storedResources.end() && std::any_of(records->second.begin(), records->second.end(),
                                                        [](const StoredResource& record) { return record.Size() > 0; });
    // A link is staged one way or the other: as image records with any delays, or as a frame list
    // when its frames were asked for and no stored record has bytes. With one 300-byte record
    // filed, for example, it goes out as records even if frames exist.
    if (frames == frameRecords.end() || filed) {
        auto picture = pictureRecords.find(link);
        if (picture != pictureRecords.end() && !picture->second.delays.empty())
            savedDelays[link] = picture->second.delays;
        auto stored = storedResources.find(link);
        savedImages[link] = stored != storedResources.end() ? stored->second : std::vector<StoredResource>();
    } else {
        savedDelays[link] = frames->second.delays;
        auto list = frameLists.find(link);
        loadedFrameLists[link] = list != frameLists.end() ? list->second : ImageFrameList();
    }
    return true;
}
