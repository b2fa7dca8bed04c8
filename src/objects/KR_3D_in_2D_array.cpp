/*
 * Runs a stream of small 3D objects that drift across the 2D design area and re-enter when they
 * leave it. The objects are child frames of one shared mesh, each with its own animator that reads
 * the description's stream parameters through a pointer, so a changed value acts on the next
 * update. Update sets the global clock before it walks the frames, because the animators take
 * their time from it.
 */
#include "objects/KR_3D_in_2D_array.h"

#include "archive/document/DesignFrame.h"
#include "archive/KR_IOF_Archive.h"
#include "archive/document/ResourceCache.h"
#include "params/Random01.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

float StreamClock = 0.0f;

namespace {

constexpr float kDegrees = 2.0f * D3DX_PI / 360.0f;
constexpr float kMaxStep = 0.2f;

float RandomSign()
{
    return std::rand() % 2 != 0 ? -1.0f : 1.0f;
}

} // namespace

void StreamDirection::SetAngle(int degrees)
{
    // The angle is kept as given for saving, while the vectors use it modulo 360. For 90 the
    // direction is (0, -1), because of the negated sine, and side, a quarter turn further, is (-1,
    // 0).
    angle = degrees;
    const double a = static_cast<double>(static_cast<unsigned int>(degrees) % 360u) * D3DX_PI / 180.0;
    direction[0] = static_cast<float>(std::cos(a));
    direction[1] = static_cast<float>(-std::sin(a));
    side[0] = static_cast<float>(std::cos(a + D3DX_PI / 2.0));
    side[1] = static_cast<float>(-std::sin(a + D3DX_PI / 2.0));
}

KR_3D_in_2D_array_Constructor::KR_3D_in_2D_array_Constructor(const KR_3D_in_2D_array_Constructor& other)
    : KR_ABObj_Constructor(other), runtimeObject(other.runtimeObject), mesh(other.mesh), texture(other.texture),
      count(other.count.value)
{
    stream.size.value = other.stream.size.value;
    stream.direction = other.stream.direction;
    stream.speed.value = other.stream.speed.value;
    stream.drift.value = other.stream.drift.value;
    stream.driftChange.value = other.stream.driftChange.value;
    stream.tumble.value = other.stream.tumble.value;
}

void KR_3D_in_2D_array_Constructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_3D_in_2D_array_Constructor", 1);
    archive->WriteWString(name);
    archive->WriteUInt(count.value);
    archive->WriteStoredResource(mesh);
    archive->WriteStoredResource(texture);
    archive->WriteUInt(stream.size.value);
    archive->WriteUInt(stream.speed.value);
    archive->WriteUInt(stream.drift.value);
    archive->WriteUInt(stream.driftChange.value);
    archive->WriteUInt(stream.tumble.value);
    archive->WriteUInt(static_cast<unsigned int>(stream.direction.angle));
    KR_ABObj_Constructor::Save(archive);
}

bool KR_3D_in_2D_array_Constructor::Load(KR_IOF_Archive& archive, int /*version*/)
{
    archive->ReadWString(name);
    archive->ReadUInt(count.value);
    archive->ReadStoredResource(mesh);
    archive->ReadStoredResource(texture);
    archive->ReadUInt(stream.size.value);
    archive->ReadUInt(stream.speed.value);
    archive->ReadUInt(stream.drift.value);
    archive->ReadUInt(stream.driftChange.value);
    archive->ReadUInt(stream.tumble.value);
    unsigned int angle = 0;
    archive->ReadUInt(angle);
    // Only the angle is stored, so the direction and side vectors have to be rebuilt from it here.
    stream.direction.SetAngle(static_cast<int>(angle));
    if (archive.Failed())
        return false;
    return KR_ABObj_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

KR_ABObj* KR_3D_in_2D_array_Constructor::CreateObject()
{
    return new KR_3D_in_2D_array(new KR_3D_in_2D_array_Constructor(*this));
}

KR_3D_in_2D_array::KR_3D_in_2D_array(KR_3D_in_2D_array_Constructor* clone) : KR_ABObj(clone), description(clone)
{
    description->runtimeObject = this;
    // The mesh comes first: SyncObjectCount copies its pivot into each object it creates.
    LoadMeshAndTexture();
    SyncObjectCount();
}

KR_3D_in_2D_array::~KR_3D_in_2D_array()
{
    for (KR_Frame* object : node.mesh.children)
        DeleteFrameTree(object);
    node.mesh.children.clear();
}

void KR_3D_in_2D_array::LoadMeshAndTexture()
{
    ResourceCache* cache = ResourceCache::Current();
    if (!cache)
        return;
    node.texture = cache->LoadTexture(description->texture).texture;
    node.TakeMesh(cache->LoadMesh(description->mesh, sizeof(DX_V::PNT)));
}

void KR_3D_in_2D_array::SyncObjectCount()
{
    std::vector<KR_Frame*>& objects = node.mesh.children;
    const std::size_t wanted = std::min(description->count.value, kMaxObjects);
    while (objects.size() < wanted) {
        auto* object = new KR_Frame();
        std::copy(node.mesh.pivot, node.mesh.pivot + 4, object->pivot);
        // Moves the bounding centre to the origin, so that the animator scales and tumbles the
        // object about its middle.
        D3DXMatrixTranslation(&object->local, -node.mesh.pivot[0], -node.mesh.pivot[1], -node.mesh.pivot[2]);
        object->SetController(new KR_LeafFallAnim(&description->stream));
        objects.push_back(object);
    }
    while (objects.size() > wanted) {
        DeleteFrameTree(objects.front());
        objects.erase(objects.begin());
    }
}

void KR_3D_in_2D_array::Update(float objectTime)
{
    StreamClock = objectTime;
    node.mesh.UpdateWorld(nullptr);
}

void KR_3D_in_2D_array::Render(KR_ABRender& renderer)
{
    renderer.DrawTwoSided(node.mesh, node.texture.Get());
}

KR_SreamAnim::KR_SreamAnim(const StreamParams* parameters_) : parameters(parameters_)
{
    const DesignFrame& design = GetDesignFrame();
    x = Random01() * static_cast<float>(design.designWidth);
    y = Random01() * static_cast<float>(design.designHeight);
    D3DXMatrixTranslation(&position, x, y, 0.0f);
    // The wander, from -1 to 1, sets the side and strength of the drift; the pace, from 0.07 to
    // 0.13, varies the speed between objects.
    wander = Random01() * 2.0f - 1.0f;
    pace = Random01() * 0.06f + 0.07f;
}

void KR_SreamAnim::Apply(KR_Frame& /*frame*/, D3DXMATRIX& /*world*/)
{
    const DesignFrame& design = GetDesignFrame();
    const float w = static_cast<float>(design.designWidth), h = static_cast<float>(design.designHeight);
    const StreamParams& p = *parameters;
    const float t = StreamClock;
    // The absolute difference keeps objects moving along the stream when the clock jumps back; the
    // negated test below caps long gaps, and NaN, at 0.2.
    step = std::fabs(t - lastTime);
    if (!(step <= kMaxStep))
        step = kMaxStep;
    lastTime = t;
    // With drift 50 and wander 1, k is 1, so the path runs 45 degrees off the stream's direction.
    // Speed 50, pace 0.1 and a step of 0.02 give d = 5.
    const float k = static_cast<float>(p.drift.value) * 0.02f * wander;
    const float d = static_cast<float>(p.speed.value) * pace * step * 50.0f;
    const float dx = d * (p.direction.direction[0] + p.direction.side[0] * k);
    const float dy = d * (p.direction.direction[1] + p.direction.side[1] * k);
    const float half = static_cast<float>(p.size.value) * 0.5f;
    // An object wraps only when it is more than half its size past an edge and still heading
    // outward. With height 600 and size 40, a y above 620 becomes -20 at a new random x. The
    // step's movement is not added on a wrap.
    if (dy > 0.0f && y > h + half) {
        y = -half;
        x = Random01() * w;
    } else if (dy < 0.0f && y < -half) {
        x = Random01() * w;
        y = h + half;
    } else if (dx > 0.0f && x > w + half) {
        x = -half;
        y = Random01() * h;
    } else if (dx < 0.0f && x < -half) {
        x = w + half;
        y = Random01() * h;
    } else {
        x += dx;
        y += dy;
    }
    D3DXMatrixTranslation(&position, x, y, 0.0f);
    // A drift change of 0 never changes the wander.
    if (p.driftChange.value > 0 && (t - lastWanderChange) * static_cast<float>(p.speed.value) * 0.1f >
                                       100.0f / static_cast<float>(p.driftChange.value)) {
        // At speed 50 and drift change 20 the test passes once more than 1 has gone by on the
        // clock (5 x 1 against 100 / 20). The timer restarts even when the coin toss keeps the old
        // wander.
        lastWanderChange = t;
        if (std::rand() % 2 != 0)
            wander = Random01() * 2.0f - 1.0f;
    }
}

KR_LeafFallAnim::KR_LeafFallAnim(const StreamParams* parameters_) : KR_SreamAnim(parameters_)
{
    for (Spin* spin : {&tumbleX, &tumbleY, &tumbleZ}) {
        const float sign = RandomSign();
        spin->rate = (Random01() * 3.0f + 7.0f) * sign;
        spin->angle = spin->rate;
    }
    for (Spin* spin : {&swingY, &swingX}) {
        // Either 0 or 1, so about half of the swings get a rate of 0 and do not turn.
        const float present = static_cast<float>(std::rand() % 2);
        const float sign = RandomSign();
        spin->rate = (Random01() * 4.0f + 3.0f) * present * sign;
        spin->angle = spin->rate;
    }
}

void KR_LeafFallAnim::Apply(KR_Frame& frame, D3DXMATRIX& world)
{
    // Has to run first: it sets the step and the position used below.
    KR_SreamAnim::Apply(frame, world);
    const StreamParams& p = *parameters;
    const float radius = frame.pivot[3];
    // Size 40 and radius 2 give a scale of 10, a sphere 40 across; a radius of 0 collapses the
    // object instead of dividing by zero.
    const float s = radius > 0.0f ? static_cast<float>(p.size.value) * 0.5f / radius : 0.0f;
    const float tumbling = step * static_cast<float>(p.tumble.value) * 0.4f;
    const float swinging = step * static_cast<float>(p.drift.value) * 0.4f;
    for (Spin* spin : {&tumbleX, &tumbleY, &tumbleZ})
        spin->angle = WrapGrowingDegrees(spin->angle + spin->rate * tumbling);
    for (Spin* spin : {&swingY, &swingX})
        spin->angle = WrapGrowingDegrees(spin->angle + spin->rate * swinging);
    D3DXMATRIX scale, rx, rz, ry, out, sy, sx;
    D3DXMatrixScaling(&scale, s, s, s);
    D3DXMatrixRotationX(&rx, tumbleX.angle * kDegrees);
    D3DXMatrixRotationZ(&rz, tumbleZ.angle * kDegrees);
    D3DXMatrixRotationY(&ry, tumbleY.angle * kDegrees);
    D3DXMatrixTranslation(&out, 0.0f, 0.0f, 50.0f);
    D3DXMatrixRotationY(&sy, swingY.angle * kDegrees);
    D3DXMatrixRotationX(&sx, swingX.angle * kDegrees);
    // Applied left to right: centre, scale, tumble in place, push 50 along z, swing that offset
    // about the path point, then move to the position. A Y swing of 30 degrees shifts the object
    // 25 sideways (50 x sin 30).
    world = frame.local * (scale * rx * rz * ry * out * sy * sx * position);
}
