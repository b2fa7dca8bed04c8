// A region given by four integer edges, where a view-placed layer sits.
#pragma once

#include "params/MediaParamT.h"

#include <d3dx9math.h>

// A point in target pixels as the hit tests of layers see it: through the current render context's inverse view
// and hit-test matrices. False without a current context.
bool HitTestPoint(float x, float y, D3DXVECTOR4& point);

// Observers of the rectangle are told of every change made through the setter of any of its six values, and of an
// assignment once, as of one parameter; values stored directly (as by the readers) tell nobody.
class MediaRectangle : public MediaParam {
public:
    // One of the six values: its own observers first, then the rectangle's.
    template <class Part>
    class Value : public Part {
    public:
        explicit Value(MediaRectangle* owner_, int v = 0) : Part(v), owner(owner_) {}
        Value(const Value&) = delete;
        Value& operator=(const Value&) = delete;
        using Part::operator=;

        void NotifyChanged(MediaControl* source) override
        {
            Part::NotifyChanged(source);
            owner->PartChanged(source);
        }

    private:
        MediaRectangle* owner;
    };

    MediaRectangle() = default;
    MediaRectangle(const MediaRectangle& other);
    // Every value through its setter; the rectangle's observers are then told once when any value changed.
    MediaRectangle& operator=(const MediaRectangle& other);

    // Hit test of a point in target pixels through the current render context; the edges count as inside.
    // Without a current context nothing is hit.
    bool Contains(float x, float y) const;

    Value<MediaParamT<int>> left{this};
    Value<MediaParamT<int>> right{this};
    Value<MediaParamT<int>> top{this};
    Value<MediaParamT<int>> bottom{this};
    Value<MediaParamTB<int>> extraA{this};  // two further values of the rectangle's owner
    Value<MediaParamTB<int>> extraB{this};

private:
    void PartChanged(MediaControl* source);

    int m_assigning = 0;       // inside operator=: the parts' changes are gathered
    bool m_changed = false;
};

class KR_IOF_Archive;

// Archive form (params/ParamArchive.cpp): left, right, top, bottom and the two further values as six 4-byte
// values, stored directly.
void ReadMediaRectangle(KR_IOF_Archive& archive, MediaRectangle& rect);
void WriteMediaRectangle(KR_IOF_Archive& archive, const MediaRectangle& rect);
