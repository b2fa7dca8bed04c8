#pragma once
// DDS files of uncompressed texels: the lake's bump maps of signed du/dv pairs (V8U8), which the platform's texture
// loader may not read, so the lake reads them itself; and pictures made in code (A8R8G8B8).
#include "archive/SafeRelease.h"

#include <d3d9.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The levels of a V8U8 DDS file: level 0 of width x height and the smaller levels the file holds, each
// max(w >> i, 1) x max(h >> i, 1) texels of two bytes (du first), rows packed.
struct V8U8Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t levels = 0;
    const std::uint8_t* texels = nullptr; // level 0, then each smaller level; borrowed from the file's bytes

    // The bytes of a level's rows (2 per texel).
    std::size_t LevelOffset(std::uint32_t level) const;
};

// Reads the header of a DDS file in V8U8 (a bump du/dv pixel format of 16 bits with masks 0xFF and 0xFF00, or the
// format's number as its four-character code). False for another format, a size of 0 or of more than 2^27 texels,
// or bytes too short for level 0; levels the bytes cannot hold whole are dropped.
bool ParseV8U8Dds(const void* bytes, std::size_t size, V8U8Image& image);

// A DDS file of one V8U8 level: width x height texels, du then dv per texel.
std::vector<std::uint8_t> WriteV8U8Dds(std::uint32_t width, std::uint32_t height, const std::vector<std::int8_t>& dudv);
// A DDS file of one A8R8G8B8 level: width x height texels (0xAARRGGBB), row by row from the top.
std::vector<std::uint8_t> WriteArgbDds(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& argb);

// A V8U8 DDS file of every level of a lockable V8U8 texture, read back from the device; empty for another format
// or a texture that cannot be read.
std::vector<std::uint8_t> ReadV8U8Dds(IDirect3DTexture9* texture);

// A managed V8U8 texture with the file's levels on the current device (one level scaled to fit, nearest texels, for
// a file past the device's largest texture); null when the bytes are no V8U8 DDS file or the texture cannot be
// made.
SafeRelease<IDirect3DTexture9> CreateV8U8Texture(const void* bytes, std::size_t size);
