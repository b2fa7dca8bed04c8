/*
 * Turns the document block into the store's collections and back. The field readers and writers
 * share one keyed-map form, with a lambda per map for the element type. Loading runs in two steps:
 * all fields go into the staging maps first, and they are filed in the store only once the whole
 * block has been read, so a truncated block changes nothing there. Saving writes the staging maps,
 * which must have been filled beforehand, and empties them.
 */
#include "archive/document/DocumentBlock.h"

#include "archive/KR_IOF_Archive.h"
#include "archive/document/ResourceCache.h"

#include <utility>

namespace {

// Smallest stream forms, for checking counts against the bytes left.
constexpr std::size_t MinEntryBytes = 4 + 8 + 4;           // key (empty name, stamp), element count
constexpr std::size_t MinGuidPictureBytes = 4 + 4 + 1 + 8; // GUID text, name, flag, empty NamedData

// Count-prefixed entries {key, elements}; readElements(archive, elements) reads one entry's elements.
template <class Map, class ReadElements>
void ReadKeyedMap(KR_IOF_Archive& archive, Map& map, ReadElements readElements)
{
    map.clear();
    // MinEntryBytes is 4 + 8 + 4 = 16, so with 160 bytes left a count above 10 cannot be true. The
    // bound stops a damaged count from driving the loop.
    const int count = archive.ReadCount(MinEntryBytes);
    for (int i = 0; i < count && !archive.Failed(); ++i) {
        ResourceKey key;
        ReadFileKey(archive, key);
        typename Map::mapped_type elements;
        readElements(archive, elements);
        // Tested again after the reads, so an entry cut off midway is dropped. Entries completed
        // before it stay in the map, and LoadDocumentBlock discards those when it sees the
        // failure.
        if (!archive.Failed())
            map.emplace(std::move(key), std::move(elements)); // a repeated key keeps the entry read first
    }
}

template <class Map, class WriteElements>
void WriteKeyedMap(KR_IOF_Archive& archive, const Map& map, WriteElements writeElements)
{
    archive->WriteInt(static_cast<int>(map.size()));
    for (const auto& [key, elements] : map) {
        WriteFileKey(archive, key);
        writeElements(archive, elements);
    }
}

} // namespace

void ReadStoredResourceMap(KR_IOF_Archive& archive, StoredResourceMap& map)
{
    ReadKeyedMap(archive, map, [](KR_IOF_Archive& a, std::vector<StoredResource>& r) { a.ReadStoredResources(r); });
}

void WriteStoredResourceMap(KR_IOF_Archive& archive, const StoredResourceMap& map)
{
    WriteKeyedMap(archive, map,
                  [](KR_IOF_Archive& a, const std::vector<StoredResource>& r) { a.WriteStoredResources(r); });
}

void ReadFrameDelayMap(KR_IOF_Archive& archive, FrameDelayMap& map)
{
    ReadKeyedMap(archive, map, [](KR_IOF_Archive& a, std::vector<float>& d) { a.ReadFloatVector(d); });
}

void WriteFrameDelayMap(KR_IOF_Archive& archive, const FrameDelayMap& map)
{
    WriteKeyedMap(archive, map, [](KR_IOF_Archive& a, const std::vector<float>& d) { a.WriteFloatVector(d); });
}

void ReadFrameListMap(KR_IOF_Archive& archive, FrameListMap& map)
{
    ReadKeyedMap(archive, map, [](KR_IOF_Archive& a, ImageFrameList& f) { ReadFrameList(a, f); });
}

void WriteFrameListMap(KR_IOF_Archive& archive, const FrameListMap& map)
{
    WriteKeyedMap(archive, map, [](KR_IOF_Archive& a, const ImageFrameList& f) { WriteFrameList(a, f); });
}

void ReadGuidPictureSet(KR_IOF_Archive& archive, GuidPictureSet& set)
{
    set.clear();
    const int count = archive.ReadCount(MinGuidPictureBytes);
    for (int i = 0; i < count && !archive.Failed(); ++i) {
        GuidPicture record;
        record.Read(archive);
        if (!archive.Failed())
            set.insert(std::move(record)); // a repeated GUID keeps the record read first
    }
}

void WriteGuidPictureSet(KR_IOF_Archive& archive, const GuidPictureSet& set)
{
    archive->WriteInt(static_cast<int>(set.size()));
    for (const GuidPicture& record : set)
        record.Write(archive);
}

bool ReadDocumentBlockFields(KR_IOF_Archive& archive, int version, const DocumentBlockMaps& maps)
{
    // These three are emptied here because an older block never reaches their readers, and entries
    // from an earlier use would otherwise be taken for this block's. The first two maps are
    // emptied by their own readers. A version 3 block, for example, fills four maps and leaves
    // loadedFrameLists empty.
    maps.savedEffects.clear();
    maps.savedGuidPictures.clear();
    maps.loadedFrameLists.clear();
    ReadStoredResourceMap(archive, maps.savedImages);
    ReadFrameDelayMap(archive, maps.savedDelays);
    if (version >= 2)
        ReadStoredResourceMap(archive, maps.savedEffects);
    if (version >= 3)
        ReadGuidPictureSet(archive, maps.savedGuidPictures);
    if (version >= 4)
        ReadFrameListMap(archive, maps.loadedFrameLists);
    return !archive.Failed();
}

void WriteDocumentBlockFields(KR_IOF_Archive& archive, const DocumentBlockMaps& maps)
{
    // The order must stay that of ReadDocumentBlockFields, as the fields carry no marks of their
    // own. The const on the struct does not protect the maps, since its members are references;
    // that is why they can be emptied below.
    WriteStoredResourceMap(archive, maps.savedImages);
    WriteFrameDelayMap(archive, maps.savedDelays);
    WriteStoredResourceMap(archive, maps.savedEffects);
    WriteGuidPictureSet(archive, maps.savedGuidPictures);
    WriteFrameListMap(archive, maps.loadedFrameLists);
    maps.savedImages.clear();
    maps.savedDelays.clear();
    maps.savedEffects.clear();
    maps.savedGuidPictures.clear();
    maps.loadedFrameLists.clear();
}

namespace {

void ClearStaging(const DocumentBlockMaps& maps)
{
    maps.savedImages.clear();
    maps.savedDelays.clear();
    maps.savedEffects.clear();
    maps.savedGuidPictures.clear();
    maps.loadedFrameLists.clear();
}

} // namespace

void FilePicture(PictureTextures& picture, const std::vector<StoredResource>& records, ResourceCache& cache)
{
    // Old textures go first, so filing twice does not append a second set. The size fields end up
    // as those of the last record.
    picture.ReleaseTextures();
    picture.textures.reserve(records.size());
    for (const StoredResource& record : records) {
        TextureInfo info = cache.LoadTexture(record);
        picture.textures.push_back(std::move(info.texture));
        picture.width = info.width;
        picture.height = info.height;
        picture.aspect = info.aspect;
    }
}

bool LoadDocumentBlock(KR_IOF_Archive& archive, int version, const DocumentBlockMaps& staging,
                       const DocumentStoreMaps& store, ResourceCache& cache, bool makePictures)
{
    if (!ReadDocumentBlockFields(archive, version, staging)) {
        ClearStaging(staging);
        return false;
    }

    // The staged records move into the store; nothing is copied.
    for (auto& [key, records] : staging.savedImages) {
        // The textures must be made before the records are moved away below. A key without staged
        // delays gets an empty list, as operator[] adds the missing entry.
        PictureTextures& picture = store.pictureRecords[key];
        if (makePictures)
            FilePicture(picture, records, cache);
        if (records.size() > 1)
            picture.delays = staging.savedDelays[key];
        store.storedResources[key] = std::move(records);
    }
    staging.savedImages.clear();

    // Insert keeps an entry that is already there, so an effect sharing its key with an image
    // filed above does not replace the image's records.
    for (auto& entry : staging.savedEffects)
        store.storedResources.insert(std::move(entry));

    while (!staging.savedGuidPictures.empty()) {
        // Elements of a set are const in place; extracting the node is what lets the picture's
        // bytes be moved out.
        GuidPicture record = std::move(staging.savedGuidPictures.extract(staging.savedGuidPictures.begin()).value());
        NamedData& bytes = record.picture;
        TextureInfo info = cache.LoadTextureFromMemory(bytes.Data(), bytes.Size());
        store.guidTextures[record.key].Attach(info.Detach());
        ImageFrameBuffer frame;
        // The size is taken while the record still holds its bytes. Lasting bytes are only pointed
        // to; owned ones pass to the frame, which frees them from then on.
        frame.size = bytes.Size();
        if (bytes.SharesLastingData())
            frame.lasting = bytes.Data();
        else
            frame.bytes.SetObject(bytes.ReleaseOwnedData().release());
        store.frameLists[ResourceKeyFromGuid(record.key.guid)] = {std::move(frame)};
    }

    for (auto& entry : staging.loadedFrameLists)
        store.frameLists.insert(std::move(entry));

    ClearStaging(staging);
    return true;
}
