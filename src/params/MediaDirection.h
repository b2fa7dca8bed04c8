// A direction in whole degrees with its rotation and axes, and the sector around it.
#pragma once

#include <d3dx9math.h>

#include "params/MediaControlT.h"

class MediaDirection : public MediaParamT<unsigned int> {
public:
    MediaDirection() : MediaDirection(0u) {}
    explicit MediaDirection(unsigned int degrees);
    MediaDirection(const MediaDirection& other);
    MediaDirection& operator=(const MediaDirection& other);
    using MediaParamT<unsigned int>::operator=;

    // rotation = RotationZ(degrees x pi / 180); axisX = (1, 0, 0, 0) x rotation; axisY = (0, 1, 0, 0) x rotation.
    // Runs on every change through the setter; owners call it after storing the degrees directly.
    void UpdateVectors();

    D3DXVECTOR4 axisX;
    D3DXVECTOR4 axisY;
    D3DXMATRIX rotation;
    SmartCalbackCtrl<MediaDirection> callback;
};

class MediaSector : public MediaDirection {
public:
    MediaSector() : MediaSector(0u, 0u) {}
    MediaSector(unsigned int degrees, unsigned int spread_) : MediaDirection(degrees), spread(spread_) {}
    MediaSector(const MediaSector&) = default;
    MediaSector& operator=(const MediaSector&) = default;

    // A unit vector at a random angle from direction - spread to direction + spread, turned the other way:
    // (cos t, -sin t, 0). One rand() per call.
    D3DXVECTOR3 RandomDirection() const;

    MediaParamT<unsigned int> spread;  // half-width in degrees
};
