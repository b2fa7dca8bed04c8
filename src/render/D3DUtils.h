#pragma once
// Small device helpers: surface descriptions of the current device and texture copies.
#include "archive/SafeRelease.h"

#include <d3d9.h>

// Descriptions of back buffer 0 and render target 0 of the current device; zero when they cannot be read.
D3DSURFACE_DESC GetBackBufferDesc();
D3DSURFACE_DESC GetRenderTargetDesc();

// A new managed texture (full mip chain) whose level 0 receives level 0 of the source (triangle filter);
// null without a source or when creation fails. D3DFMT_UNKNOWN lets the library choose the format.
SafeRelease<IDirect3DTexture9> CopyTexture(IDirect3DTexture9* source, UINT width, UINT height, D3DFORMAT format);
