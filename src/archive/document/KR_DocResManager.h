#pragma once
// The document resource store of one loaded project: the stored bytes of its pictures, compiled effects and
// meshes, the Direct3D objects made from them on demand through file links, the objects to rebuild after device
// loss, render-target sets per GUID and the design frame. The store of the unit being drawn is the current
// document, published in the current-document slot together with its resource cache. The files and modules that
// links name are opened only at the local paths of archive/NetworkNameGate.h: a network name is a missing file.
//
// The store and its parts (document block, resource cache, design frame) make and hold render/'s textures, target
// sets and device-loss objects, so the store stands on render/, by design. Below it, render/ and the file links
// reach it only through the seams it defines: render/DeviceLossRegistry.h, render/ImageFrameSource.h and
// archive/links/LinkUse.h.
#include "archive/document/DesignFrame.h"
#include "archive/document/DocumentBlock.h"
#include "archive/document/GuidPicture.h"
#include "archive/KR_IOF_Item.h"
#include "archive/links/KR_ImageFileLink.h"
#include "archive/document/MeshBuffers.h"
#include "archive/SafeRelease.h"
#include "archive/document/ZEL_DocResManager.h"
#include "render/PictureTextures.h"

#include <d3dx9.h>

#include <map>
#include <memory>
#include <vector>

class PingPongTarget;
class ResourceCache;

class KR_DocResManager : public KR_IOF_Item, public ZEL_DocResManagerTmp {
public:
    static constexpr int kTargetSetSize = 512;

    // Its new resource cache becomes the process-wide current cache.
    KR_DocResManager();
    // Releases the default-pool objects, then everything it holds; a store that is current stops being current.
    ~KR_DocResManager() override;

    // The document block: tag "KR_DocResManager" and version 4, then SaveResources.
    void Save(KR_IOF_Archive& archive) override;
    // Writes the block's fields from the staging maps (what the saved objects marked as used) and empties them.
    bool SaveResources(KR_IOF_Archive& archive);
    // Reads a block whose tag and version were read, filing its records in the store's collections.
    bool Load(KR_IOF_Archive& archive, int version);
    // A new store from a block read here (tag and version first); null, with nothing read after the head, when the
    // tag is another class's.
    static KR_DocResManager* ReadBlock(KR_IOF_Archive& archive);

    // Frames of a picture link: a file's bytes (an image pack, or one frame; nothing for a ".gif" link or a file of
    // five bytes or fewer) or, for a ".dll" link, the module's "QRN" resource of the stamp's low 16 bits (the
    // program's own resources when the module cannot be loaded). When those give nothing, the records the project
    // stores for the link, one frame each (with the picture's delays). Always true.
    bool LoadLinkBytes(const KR_FileLink3& link, ImageFrameList& frames) override;

    // The textures of one picture, made once until the store lets go of them: from the records the store holds for
    // the link (one texture each), or, for a module link or a link with an empty name, the module resource as one
    // texture made through the cache. Other links get an empty record.
    PictureTextures& GetImageTexture(const ResourceKey& link);
    std::vector<PictureTextures> GetImageTextures(const std::vector<KR_ImageFileLink>& links);
    // Begins decoding the picture of a link that is not loaded yet, when its one record holds bytes of the
    // program's own resources (an embedded project's), so that GetImageTexture finds its pixels ready.
    void DecodeAhead(const ResourceKey& link);
    // The frames of a module's resource pack, one texture per record, with the pack's delays.
    PictureTextures& GetResourcePackTextures(const ResourceKey& link);
    std::vector<PictureTextures> GetResourcePacks(const std::vector<KR_ImageFileLink>& links);
    // storedResources[key], created empty when absent.
    std::vector<StoredResource>& GetStoredResources(const ResourceKey& key);
    // The first stored record of a link; for a ".dll" link without one, a record loaded from the module; else null.
    StoredResource* GetStoredResource(const KR_FileLink3& link);
    // Mesh buffers made once from the link's first stored record (loaded from its module when none is stored);
    // empty buffers, tried again on the next call, when the bytes hold no mesh.
    const MeshBuffers& GetMesh(const ResourceKey& link, UINT vertexSize);
    // The compiled effect of a link, made once per key and shared with the caller; the module's RT_RCDATA resource
    // when the module can be loaded, else the effect stored in the project. Null when it cannot be made, its bytes
    // failing the effect check included (tried again on the next call).
    SafeRelease<ID3DXEffect> GetEffect(const ResourceKey& link);
    // The texture of a GUID picture, borrowed: never Release it (null when it cannot be made, tried again next time).
    IDirect3DTexture9* GetGuidTexture(const GuidResourceKey& key);
    // A 512 x 512 target set holding a copy of the GUID picture, made once per GUID; the store owns it.
    PingPongTarget* GetTargetSurface(const GuidResourceKey& key);

    // Files a record as a picture of one texture; answers a link to it.
    KR_ImageFileLink ImportImage(const StoredResource& record);
    // Files records as one animated picture keyed by the first; an empty list answers an empty link.
    KR_ImageFileLink ImportImageList(const std::vector<StoredResource>& records, const std::vector<float>& delays);
    // Points the link at a file and takes its picture record; a delay above 0 becomes the only delay of a record
    // that has none or one.
    void SetImageFile(KR_ImageFileLink& link, const std::wstring& path, float delay);

    // Before a device reset: every registered device-loss object drops its default-pool objects, the effects are
    // told that the device is lost, and the target sets release their textures. Safe to call again: what is gone
    // stays gone, and effects are told once until the next reset.
    void ReleaseDeviceResources();
    // After a reset and at every slide start: the device-loss objects make their objects again, effects told lost
    // are reset, and the target sets are made again from their GUID pictures at their own sizes.
    void ResetDeviceResources();

    // Device objects follow the slides that play. BeginUse starts a new use mark when a slide is about to play;
    // every request for a link's or GUID's device objects notes the mark in force. ReleaseUnused (mark) then lets
    // go of the picture and frame textures, meshes and GUID target sets last asked for under an older mark that can
    // be made again from what the store keeps: a later request makes them again. Effects stay for the run (one made
    // again leaves the platform's memory behind, and a project holds few). Whoever still holds such an object keeps
    // it alive; borrowed ones must not be kept by objects made under an older mark.
    void BeginUse() { ++m_useMark; }
    unsigned UseMark() const { return m_useMark; }
    void ReleaseUnused(unsigned mark);

    // Stage a link's stored bytes for the next save. A link whose frames were asked for stages its frame list,
    // unless the project stores records for it: those are staged instead (its frames are made from them again).
    bool MarkImageUsed(const ResourceKey& link);
    bool MarkEffectUsed(const ResourceKey& link);
    // Stages the picture loaded under a GUID (the one-frame list filed under the GUID's key) as a GUID picture of
    // the next save, its bytes as they were read. False when the store holds no such picture.
    bool StageGuidPicture(const GuidResourceKey& key);
    // The same; when the store holds no picture under the GUID, the texture made for it at run time (if any) is
    // read back and staged as a PNG picture instead, so that the save keeps it. False when nothing was staged.
    bool StageGuidPicture(const GuidResourceKey& key, IDirect3DTexture9* made);
    // Stages the encoded picture bytes under the GUID for the next save.
    void StageGuidPicture(const GuidResourceKey& key, const void* bytes, int size);

    std::unique_ptr<ResourceCache> resourceCache;
    StoredResourceMap savedEffects;
    StoredResourceMap savedImages;
    FrameDelayMap savedDelays;
    GuidPictureSet savedGuidPictures;
    PictureRecordMap pictureRecords;
    std::map<ResourceKey, MeshBuffers> meshes;
    std::map<GuidResourceKey, std::unique_ptr<PingPongTarget>> targetSets;
    std::map<ResourceKey, SafeRelease<ID3DXEffect>> effects;
    StoredResourceMap storedResources;
    GuidTextureMap guidTextures;
    DesignFrame designFrame;

private:
    DocumentBlockMaps StagingMaps();
    // Appends one frame per non-empty stored record of the link.
    void AddStoredFrames(const KR_FileLink3& link, ImageFrameList& frames) const;
    // Whether the store can make the link's picture record again once it let go of it.
    bool CanRemakePicture(const ResourceKey& link) const;

    // Effects told that the device is lost and not yet reset.
    bool m_effectsLost = false;
    std::map<GuidResourceKey, unsigned> m_guidUse; // the use mark under which each target set was last asked for
};

// The current document (null when none is published).
KR_DocResManager* CurrentDocument();
// Publishes the document in the current-document slot and makes its resource cache the process-wide current one,
// so that every request reaches the objects of the unit being drawn. Null clears both.
void SetCurrentDocument(KR_DocResManager* document);
