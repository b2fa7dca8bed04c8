// An angle in whole degrees with its rotation, kept turned the other way (clockwise on screen).
#pragma once

#include <d3dx9math.h>

#include "params/MediaControlT.h"

class ZEL_SmartAngle : public MediaParamT<unsigned int> {
public:
    ZEL_SmartAngle() : ZEL_SmartAngle(0u) {}
    explicit ZEL_SmartAngle(unsigned int degrees);
    ZEL_SmartAngle(const ZEL_SmartAngle& other);
    ZEL_SmartAngle& operator=(const ZEL_SmartAngle& other);
    using MediaParamT<unsigned int>::operator=;

    // radians = 2 pi - degrees x pi / 180; rotation = RotationZ(radians); direction = (1, 0, 0, 0) x rotation.
    void UpdateVectors();

    float radians = 0.0f;
    D3DXMATRIX rotation;
    D3DXVECTOR4 direction;
    SmartCalbackCtrl<ZEL_SmartAngle> callback;
};
