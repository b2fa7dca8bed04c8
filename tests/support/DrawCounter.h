#pragma once
// Counting what a device draws: while a DrawCounter lives, every draw call made on its device, by whoever makes it
// (the layers, the renderer, D3DX's effects and sprites), adds the primitives it draws.
#include <cstdint>

struct IDirect3DDevice9;

namespace testsupport {

class DrawCounter {
public:
    // One counter at a time, on a device that outlives it.
    explicit DrawCounter(IDirect3DDevice9* device);
    ~DrawCounter();
    DrawCounter(const DrawCounter&) = delete;
    DrawCounter& operator=(const DrawCounter&) = delete;

    // The primitives drawn since the counter was made (a quad is two).
    std::uint64_t Primitives() const;
};

} // namespace testsupport
