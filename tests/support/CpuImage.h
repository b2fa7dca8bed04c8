#pragma once
// Read-back images in memory and their PNG files.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A read-back image in A8R8G8B8 (0xAARRGGBB per pixel, rows top to bottom).
struct CpuImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool Empty() const { return pixels.empty(); }
};

// Writes the image as an RGBA PNG; returns false when the file could not be written.
bool WritePng(const CpuImage& image, const std::wstring& path);

// A PNG file of 8-bit samples, uncompressed: colour type 0 (grey), 2 (RGB), 3 (palette indices, the palette's RGB
// triples given) or 6 (RGBA); samples row by row, top to bottom, without filter bytes.
std::vector<uint8_t> EncodePng(int width, int height, int colourType, const std::vector<uint8_t>& samples,
                               const std::vector<uint8_t>& palette = {});

// Largest per-channel difference between two colours (alpha ignored unless withAlpha).
int ColorDistance(uint32_t a, uint32_t b, bool withAlpha = false);

// The pixels of the rectangle [left, right) x [top, bottom) whose colours in the two images of the same size differ
// by more than the tolerance in a channel.
int DifferingPixels(const CpuImage& a, const CpuImage& b, int left, int top, int right, int bottom, int tolerance);

// Writes the image under build/test-images/ named after the running test and returns the path.
std::wstring SaveFailureImage(const CpuImage& image, const char* tag = nullptr);

} // namespace testsupport
