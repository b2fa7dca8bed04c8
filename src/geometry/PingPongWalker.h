#pragma once
// A walk back and forth along a point list.
#include <d3dx9math.h>

#include <vector>

// Walks a point list back and forth: each call moves by the pending distance, turning round at both ends.
struct PingPongWalker {
    float pendingDistance = 0.0f; // the caller adds the distance to travel before each call
    float spareValue = 0.0f;      // zeroed with the walk, otherwise unused
    int currentIndex = 0;
    bool forward = true;
    D3DXVECTOR3 spareVector = D3DXVECTOR3(0.0f, 0.0f, 0.0f); // zeroed with the walk, otherwise unused
    D3DXVECTOR3 direction = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

    // Position after walking pendingDistance from the current point; what is left stays pending.
    void Advance(const std::vector<D3DXVECTOR3>& points, D3DXVECTOR3& position);
    void Restart();
};
