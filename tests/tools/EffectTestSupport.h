#pragma once
#include <d3dx9.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fxtest {

// Bytes of a whole file; empty when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::wstring& path);

// An effect from compiled bytes that pass the player's effect check; null on failure, with the check's fault or
// D3DX's messages in error.
ID3DXEffect* CreateEffect(IDirect3DDevice9* device, const std::vector<uint8_t>& bytes, std::string& error);

// A 2 x 2 A8R8G8B8 texture: texels top-left, top-right, bottom-left, bottom-right.
IDirect3DTexture9* CreateQuadrantTexture(IDirect3DDevice9* device, const uint32_t texels[4]);

// src over dst with source alpha a (0..1), per channel, as the blend unit computes it (alpha ignored).
uint32_t BlendOver(uint32_t src, float a, uint32_t dst);

// Each channel of a colour scaled by the four factors (alpha last).
uint32_t Scale(uint32_t color, float r, float g, float b, float a);

} // namespace fxtest
