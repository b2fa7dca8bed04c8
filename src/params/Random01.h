#pragma once
// The random fraction of every layer and engine: rand() / 32767 in float, from 0 to 1 (the runtime's rand() goes
// up to 32767). One rand() a call, so draws keep their order.
#include <cstdlib>

inline float Random01()
{
    return static_cast<float>(std::rand()) / 32767.0f;
}
