/*
 * Runs effect bytes through the check, then hands them to whichever creator g_creator holds,
 * D3DX's own unless a caller has replaced it.
 */
#include "archive/document/CheckedEffect.h"

#include "archive/EffectCheck.h"

#include <climits>

namespace {

HRESULT CreateWithD3DX(IDirect3DDevice9* device, const void* bytes, UINT size, ID3DXEffect** effect)
{
    return D3DXCreateEffect(device, bytes, size, nullptr, nullptr, 0, nullptr, effect, nullptr);
}

EffectCreator g_creator = CreateWithD3DX;

} // namespace

HRESULT CreateCheckedEffect(IDirect3DDevice9* device, const void* bytes, std::size_t size, ID3DXEffect** effect)
{
    *effect = nullptr;
    // The size is tested before the cast to UINT below, which would otherwise cut 0x100000010 to
    // 16.
    if (!device || !bytes || size > UINT_MAX || EffectFault(bytes, size))
        return D3DXERR_INVALIDDATA;
    return g_creator(device, bytes, static_cast<UINT>(size), effect);
}

EffectCreator SetEffectCreator(EffectCreator creator)
{
    const EffectCreator replaced = g_creator;
    g_creator = creator ? creator : CreateWithD3DX;
    return replaced;
}
