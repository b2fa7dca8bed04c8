/*
 * Builds a fan of textured strips around the origin and draws it through the masked pass. Update
 * turns the accumulated clock into a rotation matrix, and BuildRays takes the first ray's
 * direction from that matrix, so a turn shows once Render has rebuilt the rays. BuildRays reaches
 * the layer through the inherited object pointer and builds nothing while that is null.
 */
#include "effects/generator/KR_RadialRays.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "render/MathHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr float kTwoPi = 6.2831853f;
}

KR_RadialRays::KR_RadialRays()
{
    // D3DXMATRIX leaves its elements unset by default, and BuildRays can run from
    // CreateDeviceObjects before the first Update, so the fan needs a valid turn from the start.
    D3DXMatrixIdentity(&rotation);
}

void KR_RadialRays::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_RadialRays", 1);
    archive->WriteUInt(length.value);
    archive->WriteUInt(width.value);
    archive->WriteUInt(count.value);
    archive->WriteInt(imageIndex.value);
    archive->WriteInt(random.value);
    archive->WriteUInt(seed.value);
    archive->WriteUInt(lengthSpread.value);
    archive->WriteUInt(rayClock.value);
    archive->WriteInt(rotationMode.value);
    archive->WriteUInt(smallestFade.value);
    archive->WriteUInt(swing.value);
    KR_StaticGenerator::Save(archive);
}

bool KR_RadialRays::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(length.value);
    archive->ReadUInt(width.value);
    archive->ReadUInt(count.value);
    archive->ReadInt(imageIndex.value);
    archive->ReadInt(random.value);
    archive->ReadUInt(seed.value);
    ReadSetting(archive, lengthSpread);
    ReadSetting(archive, rayClock);
    archive->ReadInt(rotationMode.value);
    ReadSetting(archive, smallestFade);
    ReadSetting(archive, swing);
    return KR_StaticGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

float KR_RadialRays::TurnAngle(float t) const
{
    switch (rotationMode.value) {
    case 1:
        return -t;
    case 2:
        // The angle swings between -swing.cached and +swing.cached radians; a stored swing of 50
        // gives 50 x 0.02 = 1 radian to either side.
        return std::sin(WrapRadians(t)) * swing.cached;
    default:
        return t;
    }
}

void KR_RadialRays::Update(float time, KR_ParticlesObj&)
{
    rayClock.Advance(time);
    D3DXMatrixRotationZ(&rotation, WrapRadians(TurnAngle(rayClock.total)));
}

void KR_RadialRays::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    KR_StaticGenerator::CreateDeviceObjects(runtime);
    CreateTargetSet();
    // Layer 0 has to exist before BuildRays sets its quad count and locks it.
    runtime.SetLayerCount(1);
    BuildRays();
}

bool KR_RadialRays::HasPictures() const
{
    // The sign is tested before the cast, since a negative index would become a huge unsigned one.
    return imageIndex.value >= 0 && ImageTexture(static_cast<std::size_t>(imageIndex.value)) != nullptr;
}

void KR_RadialRays::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    // Length, width and alpha depend on the current visibility and turn on the clock, so the quads
    // are rebuilt for each draw.
    BuildRays();
    if (HasPictures())
        RenderLayerMasked(renderer, runtime, ImageTexture(static_cast<std::size_t>(imageIndex.value)));
}

void KR_RadialRays::BuildRays()
{
    // Drawn even without jitter, so each call uses up one value of the program's random sequence.
    const int r0 = std::rand();
    const bool jitter = random.value != 0;
    if (jitter)
        std::srand(seed.value);
    // The limit is applied while the count is still unsigned, so a very large stored count can't
    // turn negative in the cast.
    const int n = static_cast<int>(std::min<unsigned int>(count.value, KR_ParticlesObj::kMaxLayerQuads));
    if (object) {
        object->SetLayerQuadCount(0, n);
        // The test for n > 0 also keeps the division by n below from meeting zero.
        if (n > 0 && object->LockLayer(0)) {
            float l = static_cast<float>(length.value);
            float w = static_cast<float>(width.value);
            int alphaByte = colour1.Alpha();
            const float h = smallestFade.cached;
            // The visibility is mapped onto the range h to 1. A stored smallestFade of 80 gives h
            // = 0.2, so visibility 0.5 yields 0.2 + 0.8 x 0.5 = 0.6; a stored 0 gives h = 1 and no
            // fading. Mode 0 shrinks the rays by f, mode 1 thins their alpha, and other modes
            // leave both alone.
            const float f = h + (1.0f - h) * Visibility();
            if (VisibilityMode() == 0) {
                l *= f;
                w *= f;
            } else if (VisibilityMode() == 1) {
                alphaByte = static_cast<int>(static_cast<float>(alphaByte) * f);
            }
            const D3DCOLOR colour = ToD3DColor(colour1.colour.value, static_cast<float>(alphaByte) / 255.0f);
            const D3DXVECTOR3 axis(l, 0.0f, 0.0f);
            D3DXVECTOR3 d;
            D3DXVec3TransformNormal(&d, &axis, &rotation);
            const float step = kTwoPi / static_cast<float>(n);
            const float g = lengthSpread.cached;
            D3DXMATRIX turn;
            D3DXMatrixRotationZ(&turn, step);
            const float u[4] = {0.01f, 0.01f, 0.99f, 0.99f}, v[4] = {0.99f, 0.01f, 0.99f, 0.01f};
            for (int i = 0; i < n; ++i) {
                // A stored lengthSpread of 30 gives g = 0.7, so a jittered ray has 70 to 100
                // percent of the full length, and its width shrinks by the same factor.
                const float k = jitter ? g + Random01() * (1.0f - g) : 1.0f;
                // A ray of no length is no quad at all: SegmentQuad gives it no area.
                GenQuad quad = SegmentQuad(origin.value, d * k, l * k, w * k, w * k);
                for (int c = 0; c < 4; ++c) {
                    quad.v[c].u = u[c];
                    quad.v[c].v = v[c];
                    quad.v[c].color = colour;
                }
                // The gap to the next ray lies between g x step and (2 - g) x step and averages
                // one step: 12 rays with g = 0.7 stand 21 to 39 degrees apart. The length is drawn
                // before the angle for each ray, and swapping the two draws would change the look
                // of every stored seed.
                if (jitter)
                    D3DXMatrixRotationZ(&turn, WrapRadians(Random01() * ((2.0f - g) * step - g * step) + g * step));
                // The direction is turned in place, so each ray starts from the one before it and
                // jittered gaps add up around the circle.
                D3DXVec3TransformNormal(&d, &d, &turn);
                object->WriteQuad(0, i, quad);
            }
            object->UnlockLayer(0);
        }
    }
    if (jitter)
        std::srand(static_cast<unsigned int>(r0));
}
