#pragma once
// The live blocks and bytes of the program's C++ heap, counted by its replaced global operator new and delete (the
// player's app/CountedNew.cpp, the tests' allocation counter). All zero in a program that does not count.
#include <cstddef>

struct HeapCount {
    std::size_t bytes = 0;
    std::size_t blocks = 0;
};

namespace HeapCounting {

// A block that the global operator new returned, and one that operator delete is about to free (null is ignored).
void Held(void* block) noexcept;
void Released(void* block) noexcept;
// The blocks held now; any thread may call it.
HeapCount Now() noexcept;

} // namespace HeapCounting
