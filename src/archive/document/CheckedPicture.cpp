#include "archive/document/CheckedPicture.h"

#include "archive/PictureCheck.h"
#include "render/D3DUtils.h"

#include <climits>

namespace {

HRESULT CreateWithD3DX(IDirect3DDevice9* device, const void* bytes, UINT size, const TextureRequest& request,
                       D3DXIMAGE_INFO* info, IDirect3DTexture9** texture)
{
    return D3DXCreateTextureFromFileInMemoryEx(device, bytes, size, request.width, request.height, request.levels,
                                               request.usage, request.format, request.pool, request.filter,
                                               request.mipFilter, request.colourKey, info, nullptr, texture);
}

TextureCreator g_creator = CreateWithD3DX;

// True when the picture is wider or taller than the device's largest texture.
bool PastLargestTexture(IDirect3DDevice9* device, const PictureSides& sides)
{
    UINT width = 0, height = 0;
    return GetLargestTexture(device, width, height) && (sides.width > width || sides.height > height);
}

} // namespace

HRESULT CreateCheckedTexture(IDirect3DDevice9* device, const void* bytes, std::size_t size,
                             const TextureRequest& request, D3DXIMAGE_INFO* info, IDirect3DTexture9** texture)
{
    *texture = nullptr;
    PictureSides sides;
    if (!device || !bytes || size > UINT_MAX || PictureFault(bytes, size, &sides))
        return D3DXERR_INVALIDDATA;
    // Without a filter D3DX would cut a picture past the device's largest texture to that size: it is scaled to
    // fit instead.
    TextureRequest asked = request;
    if ((request.filter & 0xFF) == D3DX_FILTER_NONE && PastLargestTexture(device, sides))
        asked.filter = (request.filter & ~0xFFu) | D3DX_FILTER_TRIANGLE;
    return g_creator(device, bytes, static_cast<UINT>(size), asked, info, texture);
}

TextureCreator SetTextureCreator(TextureCreator creator)
{
    const TextureCreator replaced = g_creator;
    g_creator = creator ? creator : CreateWithD3DX;
    return replaced;
}
