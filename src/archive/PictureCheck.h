#pragma once
// The check of picture bytes before a decoder (WIC or D3DX) sees them, by their signature: DDS, BMP, a bare DIB,
// PNG, JPEG, Netpbm (P1 to P6), PFM, Radiance HDR and, having none, TGA. Each header is read as its decoder reads
// it, and must describe pixels that lie within the bytes (DDS surfaces of every level and face, counted in packed
// rows; the BMP and DIB colour table entries a decoder reads, and their rows of at most 2^32 bits; the uncompressed
// rows of Netpbm, PFM and TGA; as many bytes of scan data as a Huffman-coded JPEG's blocks take at one bit each) and
// a picture of at most 2^27 pixels (a volume's slices counted), at any side its format states: D3DX scales a picture
// past the device's largest texture to fit it. It refuses what would have a decoder read past the bytes or work on
// an unbounded picture; a value the format allows passes. Bytes of no format D3DX makes a texture of are refused
// too: no decoder would take them.
#include <cstddef>
#include <cstdint>

// The picture's width and height as its header states them.
struct PictureSides {
    std::uint32_t width = 0, height = 0;
};

// Null when the bytes may go to a decoder; otherwise a few words saying why not. sides, when given, receives the
// picture's sides once its header has stated them (zero before).
const char* PictureFault(const void* bytes, std::size_t size, PictureSides* sides = nullptr);
