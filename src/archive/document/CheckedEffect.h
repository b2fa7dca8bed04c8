#pragma once
// The one way the player hands stored compiled effect bytes to D3DX: they pass the effect check first
// (archive/EffectCheck.h), and bytes it refuses make no effect, as missing bytes make none.
#include <d3dx9.h>

#include <cstddef>

// The effect made on the device from the bytes; D3DXERR_INVALIDDATA, without calling D3DX, when the check refuses
// them.
HRESULT CreateCheckedEffect(IDirect3DDevice9* device, const void* bytes, std::size_t size, ID3DXEffect** effect);

// Test seam: what CreateCheckedEffect calls with bytes that pass the check (D3DXCreateEffect without defines,
// include, flags, pool or messages). Answers the one it replaces; null puts D3DX's back.
using EffectCreator = HRESULT (*)(IDirect3DDevice9* device, const void* bytes, UINT size, ID3DXEffect** effect);
EffectCreator SetEffectCreator(EffectCreator creator);
