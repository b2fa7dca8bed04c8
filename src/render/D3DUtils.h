#pragma once
// Small device helpers: surface descriptions of the current device and texture copies.
#include "archive/SafeRelease.h"

#include <d3d9.h>
#include <d3dx9.h>

// Descriptions of back buffer 0 and render target 0 of the current device; zero when they cannot be read.
D3DSURFACE_DESC GetBackBufferDesc();
D3DSURFACE_DESC GetRenderTargetDesc();

// Whether the caps allow textures of any size without conditions (no power-of-two, square-only or conditional
// rule).
bool AllowsAnyTextureSize(const D3DCAPS9& caps);
// The width and height to ask D3DX for when a picture becomes a texture: its own size where the current device
// allows any size, otherwise D3DX_DEFAULT (rounded up to powers of two).
UINT PictureTextureExtent();
// Makes PictureTextureExtent answer D3DX_DEFAULT whatever the device allows, as on a device that takes only powers
// of two (to try that path on any device); false gives the device's answer again.
void LimitPicturesToPowersOfTwo(bool limit);

// The device's largest texture's sides; false without a device or its caps.
bool GetLargestTexture(IDirect3DDevice9* device, UINT& width, UINT& height);
// Each positive side at most the current device's largest texture's (a target sized from a picture past it);
// unchanged without a device.
void LimitToLargestTexture(int& width, int& height);

// Whether every texel of the format is opaque (it has no alpha, or none that can be below 1).
bool IsOpaqueFormat(D3DFORMAT format);
// Whether every texel of level 0 is opaque: its format is, or it is A8R8G8B8 that can be read and holds no alpha
// below 255 (a picture saved with an alpha channel it does not use). False without a texture.
bool IsOpaqueTexture(IDirect3DTexture9* texture);

// A new managed texture (full mip chain) whose level 0 receives level 0 of the source (triangle filter);
// null without a source or when creation fails. D3DFMT_UNKNOWN lets the library choose the format.
SafeRelease<IDirect3DTexture9> CopyTexture(IDirect3DTexture9* source, UINT width, UINT height, D3DFORMAT format);
// A new managed 1 x 1 A8R8G8B8 texture of one colour on the current device; null without a device or when creation
// fails.
SafeRelease<IDirect3DTexture9> CreateColourTexture(D3DCOLOR colour);

// Direct3D 9 samples a quad laid over a whole target at a corner of the texel each pixel stands for, between four
// texels: a render target drawn back through such a quad is read at its texel centres when its two-component
// coordinates move by half a texel of it, which this stage transform does (identity without a texture).
D3DXMATRIX HalfTexelShift(IDirect3DTexture9* texture);
// Texture stage `stage` of the fixed pipeline reads the render target at its texel centres (the shift above);
// ResetTexelCentres turns the stage's transform off again.
void SampleTexelCentres(DWORD stage, IDirect3DTexture9* texture);
void ResetTexelCentres(DWORD stage);

// ID3DXEffect::Begin on the current device, with the texture stages unbound first. An effect that saves state keeps
// the state block it captures at Begin, and with it a reference to every texture then bound on a stage its
// technique sets: a default-pool target left bound there (a composed picture just drawn) would stay alive and make
// the next device Reset fail. Stage textures are therefore unbound after an effect has drawn.
HRESULT BeginEffect(ID3DXEffect* effect, UINT& passes);
