#pragma once
// The bases of the image effects that need a direction (KR_DirectionBased), a centre (KR_CentralBased) or the two
// lines through a centre along and across a direction (KR_LineBased).
#include "effects/image/KR_FX_Constructor.h"
#include "params/MediaDirection.h"
#include "params/ParamCallbackList.h"

// (x, y) turned about z by degrees, D3DX's row-vector convention: (x cos - y sin, x sin + y cos).
D3DXVECTOR4 TurnedAboutZ(float x, float y, int degrees);
// The line a x + b y + c = 0 through two points; normalised, (a, b) is its unit normal (0 for equal points).
D3DXVECTOR3 LineThrough(const D3DXVECTOR2& p0, const D3DXVECTOR2& p1, bool normalised = true);

class KR_DirectionBased : public KR_FX_Constructor
{
public:
    KR_DirectionBased();
    KR_DirectionBased(const KR_DirectionBased& other);
    ~KR_DirectionBased() override;

    // The "KR_DirectionBased" block (version 1): amount, angle, then the KR_FX_Constructor record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // direction = (cos a, -sin a, 0, 0) for the angle a: 0 points right, 90 up.
    void UpdateDirection();

    UINTSclaleTo<float> amount{0, 1.0f};
    MediaParamT<unsigned int> angle{0};
    D3DXVECTOR4 direction{1.0f, 0.0f, 0.0f, 0.0f};
    ParamCallbackList callbacks;

private:
    void Bind();
};

class KR_CentralBased : public KR_FX_Constructor
{
public:
    KR_CentralBased() = default;
    KR_CentralBased(const KR_CentralBased&) = default;

    // The "KR_CentralBased" block (version 1): the centre, then the KR_FX_Constructor record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void SaveCentre(KR_IOF_Archive& archive) const;
    void LoadCentre(KR_IOF_Archive& archive);

    // The centre over the picture size of the current render context (0 where that size is 0).
    D3DXVECTOR2 CentreOverPicture() const;

    MediaParamT<D3DXVECTOR3> centre{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};   // design pixels
};

class KR_LineBased : public KR_CentralBased
{
public:
    KR_LineBased() = default;
    KR_LineBased(const KR_LineBased& other);

    // The "KR_LineBased" block (version 1): direction, centre, then the KR_FX_Constructor record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // The base's preparation, then the lines.
    void Prepare(IDirect3DTexture9* mask) override;
    // Ln and Lt in texture space of the current render context's picture, fixed until the next preparation.
    void UpdateLines();
    // The centre, and one step along each axis from it, over the picture size of the current render context.
    void LinePoints(D3DXVECTOR2 (&p)[3]) const;
    // The common values, then "Center", "Ln", "Lt", "t" and "n".
    void SetLineParameters(EffectParams& params, KR_ABRender& renderer);

    MediaDirection lineDirection;
    D3DXVECTOR3 ln{0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 lt{1.0f, 0.0f, 0.0f};
};
