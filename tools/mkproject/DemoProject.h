#pragma once
// The demo show that the player carries: four slides over our own pictures, fading through black, one camera
// standing, one panning at random, one travelling along a path and a flight through space over the nebula, and a
// play list of our own music tracks. Built from the player's classes and saved with their own Save operations.
#include <string>
#include <vector>

namespace mkproject {

// One slide picture: its stored name (as the author's file path), its encoded bytes and its size in pixels.
struct DemoPicture {
    std::wstring name;
    std::vector<unsigned char> bytes;
    unsigned width = 0;
    unsigned height = 0;
};

// One music track: its stored name (as the author's file path) and the file's bytes, stored in the project.
struct DemoTrack {
    std::wstring name;
    std::vector<unsigned char> bytes;
};

// The pictures, one per slide in play order; the flight reuses the second.
inline constexpr int kDemoPictureCount = 3;
inline constexpr int kDemoSlideCount = 4;
inline constexpr const wchar_t* kProjectHeaderText = L"VLX v 5.0.0";
inline constexpr unsigned long kProjectHeaderValue = 1;

// What the flight's particles are drawn with: their picture and the compiled particle and blur effects.
struct DemoParticleAssets {
    DemoPicture particle;
    std::vector<unsigned char> particleEffect;
    std::vector<unsigned char> blurEffect;
};

// The project's bytes: the header, the show with its play list, and the document block holding the pictures and
// the effects. Takes the kDemoPictureCount slide pictures and the tracks, each in play order.
std::vector<unsigned char> BuildDemoProject(const std::vector<DemoPicture>& pictures,
                                            const DemoParticleAssets& assets, const std::vector<DemoTrack>& tracks);

} // namespace mkproject
