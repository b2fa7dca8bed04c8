#pragma once
// Layers placed in a rectangle of the slide's design area (sprite swarms, effect sprites, 3D objects, text). The
// placement is kept as fractions of the design width and height, which follow the picture whatever its size, and
// mirrored as integer pixel edges for editing. The layer also carries a speed and a clock of its own.

#include "params/MediaRectangle.h"
#include "params/ParamCallbackList.h"
#include "render/QuadRect.h"
#include "scene/KR_ABObj_Constructor.h"

#include <d3dx9math.h>

class KR_ViewObjCtrl : public KR_ABObj_Constructor
{
public:
    KR_ViewObjCtrl();
    // The base part, fractions, flag and speed value are copied; the edges are made anew from the fractions and
    // the clock starts at zero.
    KR_ViewObjCtrl(const KR_ViewObjCtrl& other);
    KR_ViewObjCtrl& operator=(const KR_ViewObjCtrl&) = delete;
    ~KR_ViewObjCtrl() override;

    // The "KR_ViewObjCtrl" block (version 2), then the description block.
    void Save(KR_IOF_Archive& archive) override;
    // Reads the block whose tag and version the caller has read.
    bool Load(KR_IOF_Archive& archive, int version);

    // Zeroes the clock.
    void Reset() override;

    // The placement in design pixels: corners (left, bottom), (left, top), (right, bottom), (right, top), z 0.
    virtual QuadRect ViewQuad() const;
    virtual bool HitTest(float x, float y) const { return false; }

    // Mirrors the fractions as edges of the current design size, each edge set only when it differs.
    void SyncEdges();
    // One clock step: min(|now - last|, 0.2 s) x speed value x 0.02, so time running backwards still advances it.
    void AdvanceViewClock(float now);

    // A point of the placement (x drawn first, then y), z 0.
    D3DXVECTOR3 RandomPointInPlacement() const;
    // The same inside the placement shrunk by a half width on the left and right and a half height on the top
    // and bottom.
    D3DXVECTOR3 RandomPointInPlacementInset(float halfWidth, float halfHeight) const;

    // Design width and height of the current document.
    static float DesignWidth();
    static float DesignHeight();

    MediaRectangle placement;
    MediaParamT<unsigned int> speed{50};   // value x 0.02 scales the clock
    unsigned char flag = 0;                 // stored and copied; not read by the player
    float leftFraction = 0.0f;
    float rightFraction = 1.0f;
    float topFraction = 0.0f;
    float bottomFraction = 1.0f;
    float clockStep = 0.0f;                 // last step, seconds
    float clockTotal = 0.0f;                // accumulated time
    ParamCallbackList callbacks;            // the edge callbacks; destroyed before the placement
    float clockLast = 0.0f;                 // time of the last step

private:
    void Bind();
    // An edge changed by the user becomes its fraction again. An edge that still mirrors its fraction leaves
    // the fraction as it is, and with no design size there is nothing to divide by.
    void OnLeftChanged(int edge);
    void OnRightChanged(int edge);
    void OnTopChanged(int edge);
    void OnBottomChanged(int edge);
};
