#pragma once
// The demo show that the player carries: one slide per registered slide maker (DemoSlides.h) in play order, fading
// through black, and a play list of our own music tracks. Built from the player's classes and saved with their own
// Save operations.
#include "DemoSlides.h"

#include <string>
#include <vector>

namespace mkproject {

inline constexpr const wchar_t* kProjectHeaderText = L"VLX v 5.0.0";
inline constexpr unsigned long kProjectHeaderValue = 1;

// A slide of the show in play order and how long it plays (fade-in, hold and fade-out).
struct DemoSlideTime {
    std::wstring name;
    float seconds = 0;
};

// The project's bytes: the header, the show with its play list, and the document block holding the pictures and
// the effects the slides use; the slides' times when asked. Throws std::invalid_argument when a slide's asset is
// missing.
std::vector<unsigned char> BuildDemoProject(const DemoAssets& assets, std::vector<DemoSlideTime>* times = nullptr);
// The catalogue (Catalogue.h): its slides, no play list; the same header and document block.
std::vector<unsigned char> BuildCatalogueProject(const DemoAssets& assets);

} // namespace mkproject
