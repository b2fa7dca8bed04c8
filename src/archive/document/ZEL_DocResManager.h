#pragma once
// The part of a document store that the current-document slot points at: the device-loss registry and the frame
// lists of picture links with the frame textures made from them; and the layer that loads a link's frames.
#include "archive/document/DocumentBlock.h"
#include "archive/ResourceKey.h"
#include "render/DeviceLossRegistry.h"
#include "render/ImageFrameSource.h"
#include "render/TextureFrames.h"

#include <d3d9.h>

#include <map>

class KR_FileLink3;
class ZEL_LosableObj;

class ZEL_DocResManager : public DeviceLossRegistry {
public:
    ZEL_DocResManager() = default;
    ZEL_DocResManager(const ZEL_DocResManager&) = delete;
    ZEL_DocResManager& operator=(const ZEL_DocResManager&) = delete;

    // The device-loss registry: the objects in losableObjects (render/DeviceLossRegistry.h).
    void SetLosableObject(const ResourceKey& key, ZEL_LosableObj* object) override;

    // Notes that the link's device objects were asked for under the use mark in force (the store lets go of those
    // not asked for since the last mark, KR_DocResManager::ReleaseUnused).
    void NoteUse(const ResourceKey& key) { m_keyUse[key] = m_useMark; }

    std::map<ResourceKey, ZEL_LosableObj*> losableObjects; // not owned
    FrameListMap frameLists;
    FrameListMap loadedFrameLists; // staging of the document block's frame lists
    std::map<ResourceKey, TextureFrames> frameRecords;

protected:
    // Tells every registered object that its store is gone.
    ~ZEL_DocResManager();

    std::map<ResourceKey, unsigned> m_keyUse; // the use mark under which each link was last asked for
    unsigned m_useMark = 1;
};

class ZEL_DocResManagerTmp : public ZEL_DocResManager, public ImageFrameSource {
public:
    // Fills the frame list of a link; here nothing is loaded and the answer is false.
    virtual bool LoadLinkBytes(const KR_FileLink3& link, ImageFrameList& frames);
    // The frame textures of a picture link, made once from its frame list (loaded with LoadLinkBytes when empty):
    // one managed texture of one level per frame (DXT1 for a ".gif" link, the image's own format otherwise) with the
    // caller's image filter; null where creation failed. With a filter other than D3DX_FILTER_NONE both scales
    // are 1.
    TextureFrames& GetImageFrames(const KR_FileLink3& link, DWORD filter) override;

protected:
    ~ZEL_DocResManagerTmp() = default;
};

// Thread-local slot of the current document store (TLS_OUT_OF_INDEXES until allocated at start-up).
extern DWORD CurrentDocumentSlot;

// Start-up and exit: allocate and free the slot. Allocation is idempotent.
bool AllocateDocumentSlot();
void FreeDocumentSlot();

// The store published in the current-document slot (null when none is, or before start-up).
ZEL_DocResManager* CurrentDocumentStore();
