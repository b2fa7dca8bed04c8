#include "archive/document/CheckedPicture.h"

#include "archive/PictureCheck.h"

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

} // namespace

HRESULT CreateCheckedTexture(IDirect3DDevice9* device, const void* bytes, std::size_t size,
                             const TextureRequest& request, D3DXIMAGE_INFO* info, IDirect3DTexture9** texture)
{
    *texture = nullptr;
    if (!device || !bytes || size > UINT_MAX || PictureFault(bytes, size))
        return D3DXERR_INVALIDDATA;
    return g_creator(device, bytes, static_cast<UINT>(size), request, info, texture);
}

TextureCreator SetTextureCreator(TextureCreator creator)
{
    const TextureCreator replaced = g_creator;
    g_creator = creator ? creator : CreateWithD3DX;
    return replaced;
}
