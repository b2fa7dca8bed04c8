/*
 * Flies 3D butterflies: each is a root frame for the body with two child frames for the wings, and
 * one flight animator computes the motion of all three. A step first composes the world matrix
 * from the present heading, bank, flap and speed, then moves these values toward their targets,
 * and then chooses new targets, so a decision shows from the next step on. The placement edges and
 * a random choice about every quarter of a clock unit both write the same targets. The wing
 * animators hold no motion of their own and use the matrix and culling flag that the flight
 * animator last stored in them.
 */
#include "objects/KR_ButterflyConstructor.h"

#include "archive/document/DesignFrame.h"
#include "archive/KR_IOF_Archive.h"
#include "params/Random01.h"
#include "render/MathHelpers.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr float kDegrees = D3DX_PI / 180.0f;

// A rate keeps its magnitude and points from the current value toward the target.
void RateToward(float& rate, float current, float target)
{
    // Changing just the sign lets a turn keep the magnitude chosen for it, so -50 with a target
    // above the current value becomes 50. Approach relies on this sign to know which way it is
    // going.
    rate = target > current ? std::fabs(rate) : -std::fabs(rate);
}

void Approach(float& current, float target, float rate, float step)
{
    if (current == target)
        return;
    // A step that passes the target lands exactly on it. That makes the exact comparisons of bank
    // and heading with their targets elsewhere reliable.
    current += step * rate;
    if ((rate > 0.0f && current > target) || (rate < 0.0f && current < target))
        current = target;
}

void ReadStored(KR_IOF_Archive& archive, UINTSclaleTo<float>& param)
{
    unsigned int value = 0;
    archive->ReadUInt(value);
    if (value != param.value)
        param.SetValue(value);
}

} // namespace

KR_ButterflyConstructor::KR_ButterflyConstructor()
    : bodyTexture(KR_FileLink3(6, L"common_res.dll").key), bodyMesh(68, L"common_res.dll")
{
    mesh = KR_MeshFile(69, L"common_res.dll");
    size.Assign(100);
    count.Assign(1);
    flag = 1;
}

KR_ButterflyConstructor::KR_ButterflyConstructor(const KR_ButterflyConstructor& other)
    : KR_3D_Obj_Ctrl(other), bodyTexture(other.bodyTexture), bodyMesh(other.bodyMesh), storedA(other.storedA),
      storedB(other.storedB), wingScale(other.wingScale)
{
}

void KR_ButterflyConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_ButterflyConstructor", 2);
    WriteUsedImageLink(archive, bodyTexture);
    WriteUsedEffectLink(archive, bodyMesh);
    archive->WriteUInt(storedA.value);
    archive->WriteUInt(storedB.value);
    archive->WriteFloat(wingScale);
    KR_3D_Obj_Ctrl::Save(archive);
}

bool KR_ButterflyConstructor::Load(KR_IOF_Archive& archive, int version)
{
    ReadImageFileLink(archive, bodyTexture);
    ReadFileLink(archive, bodyMesh);
    ReadStored(archive, storedA);
    ReadStored(archive, storedB);
    // A version 1 record has no wing scale, so the member keeps the value it had before loading.
    // Reading it regardless would shift all the fields that follow.
    if (version > 1)
        archive->ReadFloat(wingScale);
    if (archive.Failed())
        return false;
    return KR_3D_Obj_Ctrl::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_ButterflyConstructor::BuildParts(std::vector<MeshNode>& nodes)
{
    nodes.resize(2);
    nodes[0].SetMeshAndTexture(bodyMesh, bodyTexture);
    nodes[0].twoSided = false;
    nodes[1].SetMeshAndTexture(mesh, texture);
    nodes[1].twoSided = true;
}

void KR_ButterflyConstructor::BindInstances(const std::vector<KR_Frame*>& instances, std::vector<MeshNode>& nodes)
{
    if (nodes.size() < 2)
        return;
    nodes[0].frames.clear();
    nodes[1].frames.clear();
    for (KR_Frame* root : instances) {
        // Wings go in at the front and bodies at the back, so the two lists run in opposite
        // instance order, while the two wings of one butterfly stay together in order. Both lists
        // are cleared first, so binding again does not duplicate frames.
        nodes[1].frames.insert(nodes[1].frames.begin(), root->children.begin(), root->children.end());
        nodes[0].frames.push_back(root);
    }
}

KR_Frame* KR_ButterflyConstructor::CreateAnimators()
{
    auto* root = new KR_Frame();
    D3DXMATRIX scale, turn;
    D3DXMatrixScaling(&scale, 0.5f, 0.5f, 0.5f);
    D3DXMatrixRotationY(&turn, D3DX_PI / 2.0f);
    root->local = scale * turn;
    // The flight animator creates both wing animators but does not delete them; the loop below
    // hands each to a wing frame, which owns it from then on.
    auto* flight = new AC_Butterfly(this);
    root->SetController(flight);
    for (AC_ButterflyWing* animator : {flight->wing1, flight->wing2}) {
        auto* wing = new KR_Frame();
        D3DXMatrixScaling(&wing->local, wingScale, wingScale, wingScale);
        wing->SetController(animator);
        root->AddChild(wing);
    }
    return root;
}

AC_Butterfly::AC_Butterfly(KR_ButterflyConstructor* description_)
    : description(description_), wing1(new AC_ButterflyWing()), wing2(new AC_ButterflyWing())
{
    const D3DXVECTOR3 start = description->RandomPointInPlacement();
    x = start.x;
    y = start.y;
    heading = headingTarget = Random01() * 360.0f;
    D3DXMatrixRotationX(&tilt, 0.17453294f);
    D3DXMatrixScaling(&mirror, -1.0f, 1.0f, 1.0f);
    callbacks.SetTarget(this);
    callbacks.AddValueCallback(description->size, &AC_Butterfly::OnSizeChanged);
}

AC_Butterfly::~AC_Butterfly()
{
    callbacks.Clear();
}

void AC_Butterfly::OnSizeChanged(unsigned int value)
{
    const float s = static_cast<float>(value) / 100.0f;
    D3DXMatrixScaling(&sizeMatrix, s, s, s);
}

// D3DX matrices act on row vectors, so a factor multiplied on the left is applied to the mesh
// earlier. Pitch, tilt, bank and bob therefore happen in the butterfly's own space, and the
// translation on the right comes last, in design pixels. The size goes in at the very left, so it
// scales neither the position nor the bob.
void AC_Butterfly::Apply(KR_Frame& frame, D3DXMATRIX& world)
{
    const float step = description->clockStep;
    D3DXMATRIX m;
    world = frame.local;
    D3DXMATRIX headingTurn;
    D3DXMatrixRotationY(&headingTurn, WrapRadians(heading * kDegrees));
    world = headingTurn * world;

    // A turn of more than 5 degrees leans the body by 25 degrees toward the side it turns to. Once
    // the lean is reached the target returns to 0, and the next step sets it again if the turn
    // still has far to go, so the body levels out by itself afterwards.
    const float error = heading - headingTarget;
    if (error < -5.0f) {
        bankTarget = 25.0f;
        RateToward(bankRate, bank, bankTarget);
    } else if (error > 5.0f) {
        bankTarget = -25.0f;
        RateToward(bankRate, bank, bankTarget);
    }
    // Slow flight pitches the body: speed 50 gives (1 - 0.5) x 15 = 7.5 degrees, and from 100 up
    // there is no pitch.
    if (speed < 100.0f)
        world = *D3DXMatrixRotationX(&m, WrapRadians((1.0f - speed / 100.0f) * 15.0f * kDegrees)) * world;
    world = tilt * world;
    world = *D3DXMatrixRotationZ(&m, WrapRadians(bank * kDegrees)) * world;
    if (bank == bankTarget) {
        bankTarget = 0.0f;
        RateToward(bankRate, bank, bankTarget);
    }

    // The rate changes at the limits: at 100 the wings rise 700 degrees per clock unit, at -160
    // they fall 1120, so a full beat between -55 and 55 takes about 0.26.
    flapAngle += step * 7.0f * flapRate;
    if (flapAngle > upperFlapLimit)
        flapRate = -160.0f;
    if (flapAngle < lowerFlapLimit)
        flapRate = 100.0f;
    world = *D3DXMatrixTranslation(&m, 0.0f, flapAngle * -3.0f / 45.0f, 0.0f) * world;
    D3DXMatrixRotationZ(&wing1->wing, WrapRadians(flapAngle * kDegrees));
    // The mirror reverses the winding of the second wing's triangles, so the two wings need
    // opposite culling, and both flags swap when the flap angle changes sign.
    wing2->wing = wing1->wing * mirror;
    wing1->cull = flapAngle > 0.0f;
    wing2->cull = flapAngle < 0.0f;

    D3DXVECTOR3 velocity;
    const D3DXVECTOR3 forward(speed, 0.0f, 0.0f);
    D3DXVec3TransformNormal(&velocity, &forward, &headingTurn);
    // The heading turns about the vertical axis, so x advances by speed times its cosine: 0
    // degrees flies right, 180 left, and 90 makes no headway. The depth part is dropped to keep
    // the butterfly in the picture plane.
    x += velocity.x * step;
    y += verticalSpeed * step;
    z = 0.0f;
    world = world * *D3DXMatrixTranslation(&m, x, y, 0.0f);

    ApproachTargets(step);
    KeepInsidePlacement();
    Behave(description->clockTotal);
    world = sizeMatrix * world;
}

void AC_Butterfly::ApproachTargets(float step)
{
    Approach(verticalSpeed, verticalTarget, verticalRate, step);
    Approach(bank, bankTarget, bankRate, step);
    Approach(heading, headingTarget, headingRate, step);
    Approach(speed, speedTarget, speedRate, step);
}

void AC_Butterfly::KeepInsidePlacement()
{
    const DesignFrame& design = GetDesignFrame();
    const float w = static_cast<float>(design.designWidth), h = static_cast<float>(design.designHeight);
    if (y < h * description->topFraction) {
        mode = 1;
        verticalTarget = 100.0f;
        RateToward(verticalRate, verticalSpeed, verticalTarget);
    } else if (y > h * description->bottomFraction) {
        mode = 0;
        verticalTarget = -190.0f;
        RateToward(verticalRate, verticalSpeed, verticalTarget);
    }
    // Heading 0 leads back to the right and -180 to the left. Headings are plain numbers that are
    // not wrapped, so going from 200 to -180 takes a turn of 380 degrees, about 1.1 clock units at
    // the rate of 350 set below.
    if (x < w * description->leftFraction)
        headingTarget = 0.0f;
    else if (x > w * description->rightFraction)
        headingTarget = -180.0f;
    else
        return;
    headingRate = 350.0f;
    RateToward(headingRate, heading, headingTarget);
    speedTarget = 300.0f;
    RateToward(speedRate, speed, speedTarget);
}

void AC_Butterfly::Behave(float total)
{
    // A mode change is completed here before any new random decision. For a glide the upper limit
    // drops to 0 and the change waits until the wings are below -27.5; the rate is then divided by
    // 100, so -160 becomes -1.6 and the wings sink at 11.2 degrees per clock unit, nearly still.
    // For a climb the full range returns and flapping restarts at once.
    if (mode != previousMode) {
        if (mode == 1) {
            upperFlapLimit = 0.0f;
            if (flapAngle < lowerFlapLimit * 0.5f) {
                previousMode = 1;
                flapRate = std::fabs(flapRate) / -100.0f;
            }
        } else {
            upperFlapLimit = -lowerFlapLimit;
            previousMode = 0;
            flapRate = speed > 20.0f ? Random01() * (speed / 3.0f - 50.0f + 160.0f) - 160.0f : 160.0f;
        }
        return;
    }
    if (total - lastDecision <= 0.25f)
        return;
    switch (std::rand() % 5) {
    case 0:
        mode = 0;
        verticalTarget = Random01() * 190.0f - 190.0f;
        RateToward(verticalRate, verticalSpeed, verticalTarget);
        break;
    case 1:
        mode = 1;
        verticalTarget = Random01() * 50.0f + 100.0f;
        RateToward(verticalRate, verticalSpeed, verticalTarget);
        break;
    case 2:
        mode = 0;
        speedTarget = Random01() * 325.0f - 25.0f;
        RateToward(speedRate, speed, speedTarget);
        break;
    default:
        // Two draws in five come here, but a new heading is taken only while climbing and after
        // the last turn has finished. The target lies within 25 degrees of straight right or
        // straight left, so the butterfly is seen mostly from the side.
        if (previousMode == 0 && heading == headingTarget) {
            const bool even = std::rand() % 2 == 0;
            const float magnitude = Random01() * 300.0f + 50.0f;
            const float target = even ? Random01() * 50.0f + 155.0f : Random01() * 50.0f - 25.0f;
            headingTarget = target;
            headingRate = magnitude;
            RateToward(headingRate, heading, headingTarget);
        }
        break;
    }
    lastDecision = total;
}

void AC_ButterflyWing::Apply(KR_Frame& frame, D3DXMATRIX& world)
{
    world = frame.local * wing;
    frame.cullCounterClockwise = cull;
}
