#include "geometry/PingPongWalker.h"

#include <cmath>

namespace {

// Length of a walk from the first point to the last and back.
float RoundTripLength(const std::vector<D3DXVECTOR3>& points)
{
    float total = 0.0f;
    for (std::size_t k = 1; k < points.size(); ++k) {
        const D3DXVECTOR3 segment = points[k] - points[k - 1];
        total += D3DXVec3Length(&segment);
    }
    return 2.0f * total;
}

} // namespace

void PingPongWalker::Restart()
{
    pendingDistance = 0.0f;
    spareValue = 0.0f;
    currentIndex = 0;
    forward = true;
    spareVector = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    direction = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void PingPongWalker::Advance(const std::vector<D3DXVECTOR3>& points, D3DXVECTOR3& position)
{
    const int count = static_cast<int>(points.size());
    if (currentIndex < 0 || currentIndex >= count)
        Restart();
    if (count < 2) {
        position = count == 1 ? points[0] : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return;
    }
    if (!std::isfinite(pendingDistance)) {
        pendingDistance = 0.0f;
        position = points[currentIndex];
        return;
    }
    // The list may have shrunk under a walk that was heading past its end.
    if (forward && currentIndex == count - 1)
        forward = false;
    else if (!forward && currentIndex == 0)
        forward = true;

    // A full round trip crosses 2 (count - 1) segments; more than that means the pending distance is longer
    // than the trip, and it is reduced by whole trips once.
    const int segmentsPerTrip = 2 * (count - 1);
    int budget = segmentsPerTrip;
    bool reduced = false;
    for (;;) {
        const int next = forward ? currentIndex + 1 : currentIndex - 1;
        const D3DXVECTOR3 segment = points[next] - points[currentIndex];
        const float length = D3DXVec3Length(&segment);
        direction = length > 0.0f ? segment / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        if (length > pendingDistance) {
            position = points[currentIndex] + direction * pendingDistance;
            return;
        }
        currentIndex = next;
        if (next == 0 || next == count - 1)
            forward = !forward;
        pendingDistance -= length;
        if (--budget >= 0)
            continue;
        const float trip = reduced ? 0.0f : RoundTripLength(points);
        if (!(trip > 0.0f) || !std::isfinite(trip)) {
            // All points coincide (or the reduced remainder still ran a whole trip through rounding).
            pendingDistance = 0.0f;
            position = points[currentIndex];
            return;
        }
        pendingDistance = std::fmod(pendingDistance, trip);
        reduced = true;
        budget = segmentsPerTrip;
    }
}
