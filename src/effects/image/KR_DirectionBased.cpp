/*
 * Keeps the geometry that directional and centred effects share and converts it from design pixels
 * and degrees to the texture space the shaders work in. Vectors derived from an angle are cached,
 * so code that writes the angle's value directly must refresh them, as the Load methods do. The
 * two lines are computed in Prepare from the picture size of the render context current at that
 * moment, while the centre and the two unit directions are worked out again at each draw.
 */
#include "effects/image/KR_DirectionBased.h"

#include "archive/KR_IOF_Archive.h"
#include "render/MathHelpers.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

#include <cmath>

namespace
{
constexpr float kDegrees = 3.14159265f / 180.0f;

D3DXVECTOR2 PictureSize()
{
    const RenderContext* context = CurrentRenderContext();
    return context ? D3DXVECTOR2(context->pictureWidth, context->pictureHeight) : D3DXVECTOR2(0.0f, 0.0f);
}

D3DXVECTOR2 Normalised(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    return D3DXVECTOR2(SafeRatio(x, length), SafeRatio(y, length));
}
}

D3DXVECTOR3 LineThrough(const D3DXVECTOR2& p0, const D3DXVECTOR2& p1, bool normalised)
{
    const float dx = p1.x - p0.x;
    const float dy = p0.y - p1.y;
    // The factor applies to c as well, so a normalised line gives signed distances. For (0, 0) and
    // (3, 4), dx = 3, dy = -4 and k = 0.2, which makes the line (-0.8, 0.6, 0).
    const float k = normalised ? SafeRatio(1.0f, std::sqrt(dx * dx + dy * dy)) : 1.0f;
    return D3DXVECTOR3(dy * k, dx * k, (p1.y * p0.x - p1.x * p0.y) * k);
}

D3DXVECTOR4 TurnedAboutZ(float x, float y, int degrees)
{
    const float r = static_cast<float>(degrees % 360) * kDegrees;
    const float c = std::cos(r);
    const float s = std::sin(r);
    return D3DXVECTOR4(x * c - y * s, x * s + y * c, 0.0f, 0.0f);
}

KR_DirectionBased::KR_DirectionBased()
{
    Bind();
}

// The callback list is left out of the copy and bound anew, so that changes to this object's angle
// update this object and not the source. Bind also recomputes direction.
KR_DirectionBased::KR_DirectionBased(const KR_DirectionBased& other)
    : KR_FX_Constructor(other), amount(other.amount), angle(other.angle.value)
{
    Bind();
}

KR_DirectionBased::~KR_DirectionBased()
{
    callbacks.Clear();
}

void KR_DirectionBased::Bind()
{
    callbacks.SetTarget(this);
    callbacks.AddCallback(angle, &KR_DirectionBased::UpdateDirection);
    UpdateDirection();
}

void KR_DirectionBased::UpdateDirection()
{
    // Subtracting from 360 reverses the turn because y grows downwards: 90 becomes 270, which
    // gives (0, -1). An angle above 360 wraps in unsigned arithmetic and returns as a negative
    // int, so 400 becomes -40, the same direction as 320.
    direction = TurnedAboutZ(1.0f, 0.0f, static_cast<int>(360u - angle.value));
}

void KR_DirectionBased::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_DirectionBased", 1);
    archive->WriteUInt(amount.value);
    archive->WriteUInt(angle.value);
    KR_FX_Constructor::Save(archive);
}

bool KR_DirectionBased::Load(KR_IOF_Archive& archive, int version)
{
    unsigned int stored = 0;
    archive->ReadUInt(stored);
    amount.SetValue(stored);
    archive->ReadUInt(angle.value);
    // The angle was read straight into value, without passing through SetValue, so the direction
    // is refreshed by hand.
    UpdateDirection();
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_CentralBased::SaveCentre(KR_IOF_Archive& archive) const
{
    archive->WriteFloat(centre.value.x);
    archive->WriteFloat(centre.value.y);
    archive->WriteFloat(centre.value.z);
}

void KR_CentralBased::LoadCentre(KR_IOF_Archive& archive)
{
    archive->ReadFloat(centre.value.x);
    archive->ReadFloat(centre.value.y);
    archive->ReadFloat(centre.value.z);
}

void KR_CentralBased::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_CentralBased", 1);
    SaveCentre(archive);
    KR_FX_Constructor::Save(archive);
}

bool KR_CentralBased::Load(KR_IOF_Archive& archive, int version)
{
    LoadCentre(archive);
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

D3DXVECTOR2 KR_CentralBased::CentreOverPicture() const
{
    const D3DXVECTOR2 size = PictureSize();
    return D3DXVECTOR2(SafeRatio(centre.value.x, size.x), SafeRatio(centre.value.y, size.y));
}

KR_LineBased::KR_LineBased(const KR_LineBased& other)
    : KR_CentralBased(other), lineDirection(other.lineDirection), ln(other.ln), lt(other.lt)
{
    lineDirection.UpdateVectors();
}

void KR_LineBased::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_LineBased", 1);
    archive->WriteUInt(lineDirection.value);
    SaveCentre(archive);
    // Goes straight to KR_FX_Constructor, past KR_CentralBased: the centre is already in this
    // block, and a KR_CentralBased block would store it twice. Load skips that level too.
    KR_FX_Constructor::Save(archive);
}

bool KR_LineBased::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadUInt(lineDirection.value);
    lineDirection.UpdateVectors();
    LoadCentre(archive);
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_LineBased::Prepare(IDirect3DTexture9* mask)
{
    KR_CentralBased::Prepare(mask);
    UpdateLines();
}

void KR_LineBased::UpdateLines()
{
    D3DXVECTOR2 p[3];
    LinePoints(p);
    ln = LineThrough(p[0], p[1]);
    lt = LineThrough(p[0], p[2]);
}

void KR_LineBased::LinePoints(D3DXVECTOR2 (&p)[3]) const
{
    const D3DXVECTOR2 size = PictureSize();
    const D3DXVECTOR3& c = centre.value;
    const D3DXVECTOR4& x = lineDirection.axisX;
    const D3DXVECTOR4& y = lineDirection.axisY;
    p[0] = D3DXVECTOR2(SafeRatio(c.x, size.x), SafeRatio(c.y, size.y));
    // The axes have y pointing up and the picture has y pointing down, hence the minus. A step is
    // one design pixel, divided by the picture size on each axis.
    p[1] = D3DXVECTOR2(SafeRatio(c.x + x.x, size.x), SafeRatio(c.y - x.y, size.y));
    p[2] = D3DXVECTOR2(SafeRatio(c.x + y.x, size.x), SafeRatio(c.y - y.y, size.y));
}

void KR_LineBased::SetLineParameters(EffectParams& params, KR_ABRender& renderer)
{
    SetCommonParameters(params, renderer);
    const D3DXVECTOR2 size = PictureSize();
    const D3DXVECTOR2 p0 = CentreOverPicture();
    params.SetFloat2("Center", p0.x, p0.y);
    params.SetFloats("Ln", &ln.x, 3);
    params.SetFloats("Lt", &lt.x, 3);
    const D3DXVECTOR4& x = lineDirection.axisX;
    const D3DXVECTOR4& y = lineDirection.axisY;
    // Normalised after the division, since a picture that isn't square changes both length and
    // slope: on 2000 x 1000 an axis of (0.71, 0.71) becomes about (0.45, -0.89).
    const D3DXVECTOR2 t = Normalised(SafeRatio(y.x, size.x), SafeRatio(-y.y, size.y));
    const D3DXVECTOR2 n = Normalised(SafeRatio(x.x, size.x), SafeRatio(-x.y, size.y));
    params.SetFloat2("t", t.x, t.y);
    params.SetFloat2("n", n.x, n.y);
}
