#pragma once
// The document block: the record of the document resource store. Its fields after the tag and version are five
// maps in key order: image records, frame delays, effect records (version 2), GUID pictures (version 3) and frame
// lists (version 4). These functions read and write those fields; the store turns them into its own collections.
#include "archive/document/GuidPicture.h"
#include "archive/document/ImageFrameBuffer.h"
#include "archive/NamedData.h"
#include "archive/ResourceKey.h"
#include "archive/SafeRelease.h"
#include "render/PictureTextures.h"

#include <d3d9.h>

#include <map>
#include <vector>

class KR_IOF_Archive;
class ResourceCache;

using StoredResourceMap = std::map<ResourceKey, std::vector<StoredResource>>;
using FrameDelayMap = std::map<ResourceKey, std::vector<float>>;
using FrameListMap = std::map<ResourceKey, ImageFrameList>;
using PictureRecordMap = std::map<ResourceKey, PictureTextures>;
using GuidTextureMap = std::map<GuidResourceKey, SafeRelease<IDirect3DTexture9>>;

// The staging maps of one document block, by reference to wherever the store keeps them.
struct DocumentBlockMaps {
    StoredResourceMap& savedImages;
    FrameDelayMap& savedDelays;
    StoredResourceMap& savedEffects;
    GuidPictureSet& savedGuidPictures;
    FrameListMap& loadedFrameLists;
};

// The store's collections that loading a block fills.
struct DocumentStoreMaps {
    StoredResourceMap& storedResources;
    PictureRecordMap& pictureRecords;
    GuidTextureMap& guidTextures;
    FrameListMap& frameLists;
};

inline constexpr const wchar_t* DocumentBlockTag = L"KR_DocResManager";
inline constexpr int DocumentBlockVersion = 4;

// Reads the fields that the version holds into the maps (each emptied first; a key read twice keeps its first
// entry). False when the archive failed: a truncated block or a count that cannot fit in the bytes left.
bool ReadDocumentBlockFields(KR_IOF_Archive& archive, int version, const DocumentBlockMaps& maps);
// Loads a block whose tag and version were read: reads its fields into the staging maps, then files them in the
// store: image records become stored resources with a picture record of textures made through the cache (the
// block's delays for pictures of more than one record), effect records join the stored resources, GUID pictures
// become GUID textures and one-frame lists under the GUID's key, and frame lists join the store's. A key already
// filed keeps its entry except where GUID pictures replace it. The staging maps are left empty. False, with
// nothing filed, when the block is truncated or holds a count that cannot fit.
// With makePictures false the picture records get their delays but no textures: they are made when asked for.
bool LoadDocumentBlock(KR_IOF_Archive& archive, int version, const DocumentBlockMaps& staging,
                       const DocumentStoreMaps& store, ResourceCache& cache, bool makePictures = true);
// The picture record of one image key: one texture per record, in order, made through the cache; the size of
// each texture as it is made.
void FilePicture(PictureTextures& picture, const std::vector<StoredResource>& records, ResourceCache& cache);
// Writes the five fields of the newest version and empties the maps.
void WriteDocumentBlockFields(KR_IOF_Archive& archive, const DocumentBlockMaps& maps);

// Field forms: an int count of entries; per entry a ResourceKey, an int count and that many elements (the GUID
// pictures: one record per entry).
void ReadStoredResourceMap(KR_IOF_Archive& archive, StoredResourceMap& map);
void WriteStoredResourceMap(KR_IOF_Archive& archive, const StoredResourceMap& map);
void ReadFrameDelayMap(KR_IOF_Archive& archive, FrameDelayMap& map);
void WriteFrameDelayMap(KR_IOF_Archive& archive, const FrameDelayMap& map);
void ReadFrameListMap(KR_IOF_Archive& archive, FrameListMap& map);
void WriteFrameListMap(KR_IOF_Archive& archive, const FrameListMap& map);
void ReadGuidPictureSet(KR_IOF_Archive& archive, GuidPictureSet& set);
void WriteGuidPictureSet(KR_IOF_Archive& archive, const GuidPictureSet& set);
