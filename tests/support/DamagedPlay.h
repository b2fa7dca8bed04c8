#pragma once
// A damaged copy of a project loaded and one of its slides played as the player plays it, with the work it did (the
// primitives its frames drew, the heap it took) and its times: the shared step of the damaged-copy tests, which
// judge the work, and of the long damage campaign (bench/DamageCampaign.cpp), which also reports the times.
#include "ProjectDamage.h"

#include <cstddef>
#include <cstdint>

struct IDirect3DDevice9;

namespace testsupport {

struct CopyOutcome {
    bool played = false;          // loaded (a show without slides too), and its slide played
    unsigned long error = 0;      // the load's error when it failed
    std::uint64_t primitives = 0; // what the frames drew (a quad is two), as the device was asked
    double seconds = 0;           // load, slide start and frames
    double drawSeconds = 0;       // the frames' drawing among them, until the device has done it
    std::size_t peakHeap = 0;     // the most the heap held meanwhile
    std::size_t heapAfter = 0;    // what it held once the slide's runtime objects were released
};

// The frames of the played slide.
inline constexpr int kDamagedPlayFrames = 2;

// Loads the copy; when it loads, makes the runtime objects of the slide (the last one for an index beyond the
// show), starts it and moves it on and draws it at slide times 0.1 and 0.6 s, then releases them (the slide's end)
// before the show is deleted. A failed load's error is kept; other exceptions pass.
CopyOutcome PlayDamagedCopy(IDirect3DDevice9* device, const ProjectBytes& copy, std::size_t slide);

// Plays every slide of the undamaged project so and marks each stored effect of the layout with the first slide
// whose layers made it, and with its exact end, and each stored picture and mesh with the first slide by whose end
// the store had made it: a damaged copy then plays the slide that hands those bytes to D3DX.
void FindEffectSlides(IDirect3DDevice9* device, const ProjectBytes& bytes, ProjectLayout& layout);

} // namespace testsupport
