/*
 * Publishes a document store through a thread-local slot and makes the frame textures of picture
 * links. GetImageFrames takes the frame list of a link, asks LoadLinkBytes for it when it is
 * empty, and turns each frame into a texture, through WIC where that gives the same result and
 * through D3DX otherwise. The finished record stays in frameRecords and answers later calls. The
 * store also keeps a registry of losable objects it does not own, so each side has to tell the
 * other when it goes.
 */
#include "archive/document/ZEL_DocResManager.h"

#include "archive/links/KR_FileLink3.h"
#include "archive/ThreadSlot.h"
#include "archive/document/CheckedPicture.h"
#include "archive/document/WicPictureLoader.h"
#include "render/D3DUtils.h"
#include "render/RenderGlobals.h"
#include "render/ZEL_LosableObj.h"

#include <d3dx9.h>

#include <utility>

DWORD CurrentDocumentSlot = TLS_OUT_OF_INDEXES;

bool AllocateDocumentSlot()
{
    return AllocateThreadSlot(CurrentDocumentSlot);
}

void FreeDocumentSlot()
{
    FreeThreadSlot(CurrentDocumentSlot);
}

ZEL_DocResManager* CurrentDocumentStore()
{
    // The slot holds an untyped pointer, so it must have been stored as a ZEL_DocResManager*: a
    // class with several bases can have a different address for each of them.
    return static_cast<ZEL_DocResManager*>(ThreadSlotValue(CurrentDocumentSlot));
}

DeviceLossRegistry* CurrentDeviceLossRegistry()
{
    return CurrentDocumentStore();
}

ZEL_DocResManager::~ZEL_DocResManager()
{
    // Objects that name another store as theirs are left alone.
    for (auto& [key, object] : losableObjects) {
        if (object && object->RegisteredStore() == this)
            object->ForgetStore();
    }
}

void ZEL_DocResManager::SetLosableObject(const ResourceKey& key, ZEL_LosableObj* object)
{
    // emplace keeps an entry that exists, so a key has to be cleared with null before another
    // object can take it.
    if (object)
        losableObjects.emplace(key, object);
    else
        losableObjects.erase(key);
}

bool ZEL_DocResManagerTmp::LoadLinkBytes(const KR_FileLink3&, ImageFrameList&)
{
    return false;
}

namespace {

// One level in the format asked for (the image's own where unknown), managed pool, no mip filter, no colour key.
// Pictures kept at their own size, which no filter touches, decode faster through WIC into the same texture.
TextureInfo MakeFrameTexture(const ImageFrameBuffer& frame, UINT extent, D3DFORMAT format, DWORD filter)
{
    TextureInfo made;
    if (!CurrentDevice || !frame.Data() || frame.size <= 0)
        return made;
    const UINT size = static_cast<UINT>(frame.size);
    if (format == D3DFMT_UNKNOWN && (filter == D3DX_FILTER_NONE || filter == D3DX_FILTER_TRIANGLE) &&
        LoadWicPicture(CurrentDevice, frame.Data(), size, extent, made))
        return made;
    TextureRequest request;
    request.width = request.height = extent;
    request.format = format;
    request.filter = filter;
    D3DXIMAGE_INFO image = {};
    IDirect3DTexture9* texture = nullptr;
    if (SUCCEEDED(CreateCheckedTexture(CurrentDevice, frame.Data(), size, request, &image, &texture)))
        made.Adopt(texture, image.Width, image.Height);
    return made;
}

} // namespace

TextureFrames& ZEL_DocResManagerTmp::GetImageFrames(const KR_FileLink3& link, DWORD filter)
{
    TextureFrames& record = frameRecords[link];
    // Noted before the early return, so that a use of finished textures counts too.
    NoteUse(link);
    // The record has a slot for each frame, null ones included, so a failed texture is not tried
    // again while the record stands. A link without frames stays empty and is loaded again on the
    // next call.
    if (!record.textures.empty())
        return record;
    ImageFrameList& frames = frameLists[link];
    if (frames.empty())
        LoadLinkBytes(link, frames);

    const D3DFORMAT format = link.GetExtension() == L".gif" ? D3DFMT_DXT1 : D3DFMT_UNKNOWN;
    record.ReleaseTextures();
    record.textures.resize(frames.size(), nullptr);
    record.delays.resize(frames.size());
    // At their own size where the device allows it; the scales say what part of the texture a frame covers.
    const UINT extent = PictureTextureExtent();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const ImageFrameBuffer& frame = frames[i];
        record.delays[i] = frame.delay;
        TextureInfo made = MakeFrameTexture(frame, extent, format, filter);
        if (made.texture) {
            record.imageWidth = made.width;
            record.imageHeight = made.height;
            record.textures[i] = std::move(made.texture);
        }
    }
    // The order matters: the scales are computed first and then replaced, since any filter but
    // D3DX_FILTER_NONE stretches the image over the whole texture.
    record.UpdateScales();
    if (filter != D3DX_FILTER_NONE) {
        record.uScale = 1.0f;
        record.vScale = 1.0f;
    }
    return record;
}
