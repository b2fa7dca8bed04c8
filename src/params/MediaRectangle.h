// A region given by four integer edges, where a view-placed layer sits.
#pragma once

#include "params/MediaParamT.h"

class MediaRectangle : public MediaParam {
public:
    MediaRectangle() = default;
    MediaRectangle(const MediaRectangle& other);
    MediaRectangle& operator=(const MediaRectangle& other);

    // Hit test of a point in target pixels through the current render context; the edges count as inside.
    // Without a current context nothing is hit.
    bool Contains(float x, float y) const;

    MediaParamT<int> left{0};
    MediaParamT<int> right{0};
    MediaParamT<int> top{0};
    MediaParamT<int> bottom{0};
    MediaParamTB<int> extraA{0};  // two further values of the rectangle's owner
    MediaParamTB<int> extraB{0};
};
