// A region given by four corner points.
#pragma once

#include <d3dx9math.h>

#include "params/MediaParamT.h"

// Corners in the order that SetRect gives them: 0 (left, top), 1 (left, bottom), 2 (right, top), 3 (right, bottom)
// with y growing downwards.
class MediaQuad : public MediaParam {
public:
    MediaQuad() = default;
    // Copies the four corner values into fresh corner parameters.
    MediaQuad(const MediaQuad& other) : MediaParam()
    {
        for (int i = 0; i < 4; ++i)
            corners[i].value = other.corners[i].value;
    }
    MediaQuad& operator=(const MediaQuad& other)
    {
        for (int i = 0; i < 4; ++i)
            corners[i].SetValue(other.corners[i].value);
        return *this;
    }

    // The axis-aligned rectangle of that size centred on centre; stored without notification.
    void SetRect(float width, float height, const D3DXVECTOR3& centre);

    MediaParamTB<D3DXVECTOR3> corners[4];
};

class KR_IOF_Archive;

// Archive form (params/ParamArchive.cpp): the four corners' x, y, z as floats, stored directly.
void ReadMediaQuad(KR_IOF_Archive& archive, MediaQuad& quad);
void WriteMediaQuad(KR_IOF_Archive& archive, const MediaQuad& quad);
