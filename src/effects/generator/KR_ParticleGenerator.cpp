/*
 * Steps particles and their trails, draws textured quad layers through an off-screen target, and
 * supplies the region, fixed-point, origin-emitting and single-quad generators built on that. Each
 * Save writes a header with its class's version, then its own fields, then the base class's
 * record; Load takes them in the same order, reading the base header just before handing over.
 * CreateDeviceObjects has to run before drawing, because it looks up the textures and the effect
 * and stores the runtime object whose layers are filled. Drawing goes from a layer into the target
 * set's texture, which ComposeResult then blends onto the picture.
 */
#include "effects/generator/KR_ParticleGenerator.h"

#include "archive/document/DesignFrame.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "render/D3DUtils.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"
#include "render/PingPongTarget.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "timing/ZEL_Timing.h"

#include <cmath>

// ---- KR_ParticleGenerator

void KR_ParticleGenerator::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_ParticleGenerator", 3);
    WriteGenParticles(archive, live);
    archive->WriteUInt(life.value);
    archive->WriteUInt(rate.value);
    archive->WriteUInt(sizeFactor.value);
    archive->WriteUInt(speed.value);
    archive->WriteInt(trails.value);
    KR_ABObj_Constructor::Save(archive);
}

// Version 1 holds none of this class's fields, version 2 only the particle list, and version 3
// adds the five settings. Older records get fixed settings instead, with trails off. A new field
// needs a higher version in Save and a branch here, or the base record would be read from the
// wrong position.
bool KR_ParticleGenerator::Load(KR_IOF_Archive& archive, int version)
{
    if (version > 1)
        ReadGenParticles(archive, live);
    if (version > 2) {
        ReadSetting(archive, life);
        ReadSetting(archive, rate);
        ReadSetting(archive, sizeFactor);
        ReadSetting(archive, speed);
        archive->ReadInt(trails.value);
    } else {
        life.SetValue(20);
        rate.SetValue(30);
        sizeFactor.SetValue(0);
        speed.SetValue(0);
        trails.SetValue(0);
    }
    return KR_ABObj_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

KR_ABObj* KR_ParticleGenerator::CreateObject()
{
    // The runtime object gets a copy, so stepping it leaves this generator's own particle lists
    // and clocks as they were.
    return new KR_ParticlesObj(Clone());
}

// Ages both lists by the same clock step and adds no trail particles; StepWithTrails is the
// variant that does.
void KR_ParticleGenerator::Update(float time, KR_ParticlesObj&)
{
    clock.Advance(time);
    StepParticleList(live, clock.step);
    StepParticleList(trailParticles, clock.step);
}

// Runs on the caller's clock instead of the member one. The live particles move first, so that
// EmitTrails sees the path they have just covered, and the existing trail particles are stepped
// before new ones join, so a new one is not aged in the step that made it.
float KR_ParticleGenerator::StepWithTrails(MediaSpeedParam& stepClock, float time, GenParticleList& spareLive)
{
    stepClock.Advance(time);
    StepParticleList(live, stepClock.step, spareLive);
    StepParticleList(trailParticles, stepClock.step, spareParticles);
    EmitTrails(stepClock.total);
    return stepClock.total;
}

// A trail particle starts with its parent's current alpha, so one left by a half-faded parent
// starts half faded too. Its drift is drawn anew for each particle, with the speed setting scaled
// by a random factor.
void KR_ParticleGenerator::InitParticle(GenParticle& p, const GenParticle& parent)
{
    p.channels[ChannelAlpha] = parent.channels[ChannelAlpha];
    D3DXVECTOR3 velocity;
    RandomDirectionInCone(&velocity, Random01() * speed.cached, 0.0f, 360.0f);
    SetProcesses(p, PAgeConst(life.cached), PFade(ChannelAlpha, 0.0f, life.cached, -1.0f),
                 PKinetic(velocity, D3DXVECTOR3(0.0f, 0.0f, 0.0f)));
}

void KR_ParticleGenerator::EmitTrails(float t)
{
    // The count is taken before the trails switch is tested, so the rate counter is advanced even
    // while trails are off.
    const int n = rate.CountDue(t);
    // Leaving here also skips KeepPosition below, so the previous positions stay put and the next
    // particles that fall due are spread over the whole distance covered since the last emission.
    if (trails.value == 0 || n <= 0)
        return;
    const std::size_t liveCount = live.size();
    for (std::size_t i = 0; i < liveCount; ++i) {
        const GenParticle& parent = live[i];
        // Dividing by n + 1 spaces the new particles evenly and leaves out both ends of the path.
        // With n = 3 and a move from x = 0 to x = 8 the step is 2, giving particles at 2, 4 and 6.
        const D3DXVECTOR3 step = (parent.position - parent.previous) / static_cast<float>(n + 1);
        // The limit applies to the length of the whole trail list, not to what this call adds;
        // once it is reached, the remaining parents leave nothing until trail particles expire.
        for (int k = 1; k <= n && trailParticles.size() < static_cast<std::size_t>(kMaxParticlesPerStep); ++k) {
            const D3DXVECTOR3 at = parent.previous + step * static_cast<float>(k);
            GenParticle& p = RevivedParticle(trailParticles, spareParticles, at);
            InitParticle(p, parent);
        }
    }
    for (GenParticle& p : live)
        p.KeepPosition();
}

// Without a timeline the generator counts as fully visible.
float KR_ParticleGenerator::Visibility() const
{
    const ZEL_Timing* timeline = timing.Current();
    return timeline ? timeline->Visibility() : 1.0f;
}

// ---- KR_TexParticleGenerator

void KR_TexParticleGenerator::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_TexParticleGenerator", 3);
    WriteImageLinks(archive, images);
    WriteUsedEffectLink(archive, effectLink);
    WriteColorAlpha(archive, colour1);
    WriteColorAlpha(archive, colour2);
    archive->WriteInt(blend.value);
    archive->WriteInt(flipVertically.value);
    archive->WriteInt(flipHorizontally.value);
    archive->WriteInt(resourcePacks);
    KR_ParticleGenerator::Save(archive);
}

bool KR_TexParticleGenerator::Load(KR_IOF_Archive& archive, int version)
{
    ReadImageFileLinks(archive, images);
    ReadFileLink(archive, effectLink);
    ReadColorAlpha(archive, colour1);
    ReadColorAlpha(archive, colour2);
    archive->ReadInt(blend.value);
    if (version > 1) {
        archive->ReadInt(flipVertically.value);
        archive->ReadInt(flipHorizontally.value);
    } else {
        flipVertically.SetValue(0);
        flipHorizontally.SetValue(0);
    }
    // Records before version 3 lack this field, and resourcePacks then keeps the value it already
    // had.
    if (version > 2)
        archive->ReadInt(resourcePacks);
    return KR_ParticleGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_TexParticleGenerator::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    // Kept for code that fills layers later without being passed the runtime object, such as
    // KR_SingleRectGN::BuildQuad.
    object = &runtime;
    // Released before the document is looked up, so that the early return leaves neither an old
    // effect nor old textures behind.
    effect.Release();
    KR_DocResManager* document = CurrentDocument();
    if (!document) {
        textures.clear();
        return;
    }
    textures = resourcePacks ? document->GetResourcePacks(images) : document->GetImageTextures(images);
    effect = document->GetEffect(effectLink);
}

bool KR_TexParticleGenerator::HasPictures() const
{
    return ImageTexture(0) != nullptr;
}

bool KR_TexParticleGenerator::CanCompose() const
{
    return effect && targetSet && targetSet->currentTexture;
}

bool KR_TexParticleGenerator::NeedsComposedPicture() const
{
    // Modes 1 and 2 are the ones for which ComposeResult samples the composed picture, so the two
    // must be changed together. Without an effect, a target or a first image there is nothing to
    // blend, and no picture is asked for.
    return (blend.value == 1 || blend.value == 2) && CanCompose() && HasPictures();
}

void KR_TexParticleGenerator::GetPictureInfo(LayerPictureInfo& info) const
{
    info = LayerPictureInfo();
    if (!images.empty()) {
        info.link = images.front();
        info.source = resourcePacks;
    }
}

// Gives null for an index past the loaded textures, so callers can ask for an image without
// checking the count first.
IDirect3DTexture9* KR_TexParticleGenerator::ImageTexture(std::size_t i) const
{
    return i < textures.size() ? textures[i].CurrentTexture() : nullptr;
}

void KR_TexParticleGenerator::CreateTargetSet()
{
    KR_DocResManager* document = CurrentDocument();
    targetSet = document ? document->GetTargetSurface(targetKey) : nullptr;
    if (!targetSet || !CurrentDevice)
        return;
    const D3DSURFACE_DESC desc = GetBackBufferDesc();
    // The textures are made again only when the back buffer size has changed or none exist yet, so
    // repeated calls at the same size cost little.
    if (targetSet->width != static_cast<int>(desc.Width) || targetSet->height != static_cast<int>(desc.Height) ||
        !targetSet->currentTexture)
        targetSet->Create(static_cast<int>(desc.Width), static_cast<int>(desc.Height));
}

void KR_TexParticleGenerator::RenderLayerMasked(KR_ABRender& renderer, KR_ParticlesObj& runtime,
                                                IDirect3DTexture9* texture)
{
    KR_SpriteArrayT<DX_V::PCT>* layer = runtime.Layer(0);
    if (!layer || !texture || !CurrentDevice || runtime.LayerQuadCount(0) <= 0)
        return;
    // With no effect there is no blending either: the quads go straight to the current target with
    // the plain texture, and the blend mode has no influence.
    if (!effect) {
        CurrentDevice->SetTexture(0, texture);
        renderer.DrawIndexedRange(*layer, nullptr, 0, runtime.DrawnQuads(0));
        return;
    }
    if (!targetSet || !targetSet->currentTexture)
        return;
    ID3DXEffect* fx = effect.Get();
    fx->SetTechnique("BlendMask");
    targetSet->BeginPass(targetSet->currentTexture.Get());
    renderer.PushViewState(targetSet->width, targetSet->height, PictureAsIs);
    // The target still holds its last contents, so it is cleared to transparent black; what the
    // quads do not cover then has zero alpha.
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    fx->SetTexture("Texture1", texture);
    renderer.DrawIndexedRange(*layer, fx, 0, runtime.DrawnQuads(0));
    // The pass has to end before ComposeResult, which samples the very texture that was being
    // drawn into; Direct3D 9 does not allow reading a texture while it is the render target.
    targetSet->EndPass();
    renderer.PopViewState();
    ComposeResult(renderer);
}

// Draws layers 0 to last, inclusive, into one target, each with the image of the same index,
// stopping early if fewer layers exist: last = 2 with two layers draws 0 and 1. The result stays
// in the target set, so the caller has to call ComposeResult to show it.
void KR_TexParticleGenerator::RenderLayersJoined(int last, KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    if (!effect || !targetSet || !targetSet->currentTexture || !CurrentDevice)
        return;
    ID3DXEffect* fx = effect.Get();
    fx->SetTechnique("JoinMask");
    targetSet->BeginPass(targetSet->currentTexture.Get());
    renderer.PushViewState(targetSet->width, targetSet->height, PictureAsIs);
    // Cleared once, before the loop, so the layers build up on each other. Unlike in
    // RenderLayerMasked the empty colour is white with zero alpha.
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FFFFFF, 1.0f, 0);
    for (int i = 0; i <= last && i < runtime.LayerCount(); ++i) {
        fx->SetTexture("Texture1", ImageTexture(static_cast<std::size_t>(i)));
        renderer.DrawIndexedRange(*runtime.Layer(i), fx, 0, runtime.DrawnQuads(i));
    }
    targetSet->EndPass();
    renderer.PopViewState();
}

void KR_TexParticleGenerator::ComposeResult(KR_ABRender& renderer)
{
    if (!effect || !targetSet)
        return;
    ID3DXEffect* fx = effect.Get();
    IDirect3DTexture9* result = targetSet->currentTexture.Get();
    switch (blend.value) {
    case 0:
        fx->SetTechnique("CommonTex");
        fx->SetTexture("Texture1", result);
        break;
    // The two modes that mix with the background take the composed picture as Texture1 and the
    // generator's result as Texture2; modes 0 and 3 take the result itself as Texture1.
    case 1:
        fx->SetTechnique("Blend_ScreenTex");
        fx->SetTexture("Texture1", renderer.GetComposedTexture());
        fx->SetTexture("Texture2", result);
        break;
    case 2:
        fx->SetTechnique("Blend_ColorDodgeTex");
        fx->SetTexture("Texture1", renderer.GetComposedTexture());
        fx->SetTexture("Texture2", result);
        break;
    case 3:
        fx->SetTechnique("Blend_SumTex");
        fx->SetTexture("Texture1", result);
        break;
    default:
        // No technique of its own: the picture quad would be drawn with whatever technique the effect last had.
        return;
    }
    renderer.DrawTextured(renderer.GetPictureQuad(), fx);
}

// ---- KR_ParticleRctRgnGenerator

void KR_ParticleRctRgnGenerator::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_ParticleRctRgnGenerator", 1);
    WriteMediaQuad(archive, region);
    KR_TexParticleGenerator::Save(archive);
}

bool KR_ParticleRctRgnGenerator::Load(KR_IOF_Archive& archive, int)
{
    ReadMediaQuad(archive, region);
    return KR_TexParticleGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_ParticleRctRgnGenerator::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    KR_TexParticleGenerator::CreateDeviceObjects(runtime);
    // A zero keepGuid replaces the loaded region with the full design frame, centred: a 1920 by
    // 1080 design gives a centre of (960, 540, 0). Otherwise the region from the record stays.
    if (keepGuid == 0) {
        const DesignFrame& design = GetDesignFrame();
        const float w = static_cast<float>(design.designWidth), h = static_cast<float>(design.designHeight);
        region.SetRect(w, h, D3DXVECTOR3(w / 2.0f, h / 2.0f, 0.0f));
    }
}

// ---- KR_StaticGenerator

void KR_StaticGenerator::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_StaticGenerator", 1);
    archive->WriteFloat(origin.value.x);
    archive->WriteFloat(origin.value.y);
    archive->WriteFloat(origin.value.z);
    KR_TexParticleGenerator::Save(archive);
}

bool KR_StaticGenerator::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadFloat(origin.value.x);
    archive->ReadFloat(origin.value.y);
    archive->ReadFloat(origin.value.z);
    return KR_TexParticleGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

// ---- origins

void OriginKinematic(OriginParticle& o, float dt, const std::vector<float>&)
{
    // The position must be updated before the velocity, because the formula needs the velocity at
    // the start of the step. With velocity 100, acceleration 10 and dt 0.1 the origin moves 10 +
    // 0.05 and leaves with velocity 101.
    o.position += o.velocity * dt + o.acceleration * (dt * dt * 0.5f);
    o.velocity += o.acceleration * dt;
}

namespace {
// A missing parameter reads as 0, so a callback with too short a list still runs without reading
// past its end.
float Param(const std::vector<float>& params, std::size_t i)
{
    return i < params.size() ? params[i] : 0.0f;
}
} // namespace

void OriginGrow(OriginParticle& o, float dt, const std::vector<float>& params)
{
    o.size += Param(params, 0) * dt;
}

// Parameter 0 is the alpha gained per unit of time, parameter 1 the remaining life at which the
// gain stops. With a life of 5 and parameters 1 and 4, alpha rises by about 1 during the first
// unit of life and then holds.
void OriginFadeIn(OriginParticle& o, float dt, const std::vector<float>& params)
{
    if (o.remainingLife > Param(params, 1))
        o.alpha += Param(params, 0) * dt;
}

// The counterpart of OriginFadeIn: alpha starts to fall once the remaining life drops below
// parameter 1. Parameters 2 and 0.5 take off about 1 over the last half unit.
void OriginFadeOut(OriginParticle& o, float dt, const std::vector<float>& params)
{
    if (o.remainingLife < Param(params, 1))
        o.alpha -= Param(params, 0) * dt;
}

void OriginSpin(OriginParticle& o, float dt, const std::vector<float>& params)
{
    D3DXMATRIX rotation;
    // Parameter 0 is in degrees per unit of time: 90 with dt 0.5 turns both axes by 45 degrees,
    // about 0.785 radians. Using one matrix for both keeps the angle between them.
    D3DXMatrixRotationZ(&rotation, WrapRadians(dt * 3.1415927f * Param(params, 0) / 180.0f));
    D3DXVec3TransformNormal(&o.axis1, &o.axis1, &rotation);
    D3DXVec3TransformNormal(&o.axis2, &o.axis2, &rotation);
}

// Written out because a list of unique_ptr cannot be copied by default. The live origins are
// duplicated one by one, so the two generators never step the same particle, while the spare list
// starts empty in the copy. A new member must be added to the initialiser list here or copies will
// lose it.
KR_ParticleOriginGenerator::KR_ParticleOriginGenerator(const KR_ParticleOriginGenerator& other)
    : KR_StaticGenerator(other), originLife(other.originLife), originRate(other.originRate),
      originSize(other.originSize), direction(other.direction), originClock(other.originClock),
      accumulator(other.accumulator)
{
    origins.reserve(other.origins.size());
    for (const std::unique_ptr<OriginParticle>& o : other.origins)
        origins.push_back(std::make_unique<OriginParticle>(*o));
}

void KR_ParticleOriginGenerator::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_ParticleOriginGenerator", 2);
    archive->WriteUInt(originLife.value);
    archive->WriteUInt(originRate.value);
    archive->WriteUInt(originSize.value);
    archive->WriteUInt(direction.value);
    archive->WriteUInt(direction.spread.value);
    archive->WriteUInt(originClock.value);
    KR_StaticGenerator::Save(archive);
}

bool KR_ParticleOriginGenerator::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, originLife);
    archive->ReadUInt(originRate.value);
    archive->ReadUInt(originSize.value);
    archive->ReadUInt(direction.value);
    // The value was read straight into place, so the vectors derived from it are refreshed here.
    direction.UpdateVectors();
    if (version >= 2)
        archive->ReadUInt(direction.spread.value);
    ReadSetting(archive, originClock);
    return KR_StaticGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_ParticleOriginGenerator::Update(float time, KR_ParticlesObj&)
{
    originClock.Advance(time);
    EmitOrigins(originClock.step);
}

// Clears the callbacks because StartOrigin may return a recycled origin that still carries those
// of its former life.
std::unique_ptr<OriginParticle> KR_ParticleOriginGenerator::NewOriginParticle()
{
    std::unique_ptr<OriginParticle> o = StartOrigin();
    o->callbacks.clear();
    return o;
}

std::unique_ptr<OriginParticle> KR_ParticleOriginGenerator::StartOrigin()
{
    std::unique_ptr<OriginParticle> o;
    if (spareOrigins.empty()) {
        o = std::make_unique<OriginParticle>();
    } else {
        o = std::move(spareOrigins.back());
        spareOrigins.pop_back();
        // The callback list is moved out before the reset, which would otherwise wipe it, and put
        // back afterwards, so its storage is reused. A caller of StartOrigin must therefore expect
        // old callbacks on the origin and clear or replace them.
        std::vector<OriginCallback> steps = std::move(o->callbacks);
        *o = OriginParticle();
        o->callbacks = std::move(steps);
    }
    o->remainingLife = originLife.cached;
    o->velocity = direction.RandomDirection() * 100.0f;
    o->position = origin.value;
    return o;
}

// Ages the origins and closes the gaps in one pass, keeping their order. With A, B, C and B
// expired, B goes to the spare list, C moves to slot 1 and the last slot is erased.
void KR_ParticleOriginGenerator::StepOrigins(float dt)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < origins.size(); ++i) {
        OriginParticle& o = *origins[i];
        o.remainingLife -= dt;
        // Callbacks run after the life has been reduced, so the fades compare against the life
        // left at the end of this step, and they run once more for an origin that is about to
        // expire.
        for (const OriginCallback& callback : o.callbacks)
            if (callback.step)
                callback.step(o, dt, callback.params);
        if (o.remainingLife < 0.0f) {
            spareOrigins.push_back(std::move(origins[i]));
            continue;
        }
        if (kept != i)
            origins[kept] = std::move(origins[i]);
        ++kept;
    }
    // The slots from kept onwards hold pointers that were moved away and are now null; they must
    // go before other code dereferences the list.
    origins.erase(origins.begin() + static_cast<std::ptrdiff_t>(kept), origins.end());
}

void KR_ParticleOriginGenerator::EmitOrigins(float dt)
{
    // Existing origins are stepped first, so the ones emitted below start with their full life.
    StepOrigins(dt);
    accumulator += dt;
    const float rateValue = static_cast<float>(originRate.value);
    for (int made = 0;; ++made) {
        // Visibility scales the rate, so emission thins out as the layer fades. At rate 10 and
        // visibility 0.5 one origin is due every 0.2: an accumulator of 0.5 emits two and carries
        // 0.1 into the next call.
        const float perSecond = Visibility() * rateValue;
        // Testing for a positive rate first keeps the division from running with zero.
        if (!(perSecond > 0.0f) || !(accumulator > 1.0f / perSecond))
            break;
        // When either limit is hit the backlog is dropped rather than carried over, so a long
        // pause does not cause bursts over the following steps.
        if (made == kMaxOriginsPerStep || origins.size() >= kMaxOrigins) {
            accumulator = 0.0f;
            break;
        }
        accumulator -= 1.0f / perSecond;
        origins.push_back(NewOriginParticle());
    }
}

// ---- KR_SingleRectGN

void KR_SingleRectGN::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_SingleRectGN", 2);
    WriteMediaQuad(archive, rect);
    KR_StaticGenerator::Save(archive);
}

bool KR_SingleRectGN::Load(KR_IOF_Archive& archive, int version)
{
    ReadMediaQuad(archive, rect);
    // Version 1 has two more floats after the rectangle. They are read and discarded so that the
    // base record starts at the right position.
    if (version < 2) {
        float dropped = 0.0f;
        archive->ReadFloat(dropped);
        archive->ReadFloat(dropped);
    }
    return KR_StaticGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_SingleRectGN::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    KR_StaticGenerator::CreateDeviceObjects(runtime);
    // The layer and its one quad must be set up before BuildQuad locks and writes them, and the
    // base call above must come first because it sets object.
    runtime.SetLayerCount(1);
    runtime.SetLayerQuadCount(0, 1);
    BuildQuad();
}

void KR_SingleRectGN::BuildQuad()
{
    if (!object || !object->LockLayer(0))
        return;
    GenQuad quad = QuadFromCorners(rect);
    // Flipping exchanges texture coordinates and leaves the corner positions alone. If u runs 0,
    // 1, 1, 0 over the corners, the swaps give 1, 0, 0, 1. Both flips can be combined, since one
    // touches u and the other v.
    if (flipHorizontally.value) {
        std::swap(quad.v[0].u, quad.v[2].u);
        std::swap(quad.v[1].u, quad.v[3].u);
    }
    if (flipVertically.value) {
        std::swap(quad.v[0].v, quad.v[3].v);
        std::swap(quad.v[1].v, quad.v[2].v);
    }
    // The stored alpha is scaled from 0..255 to 0..1, so 51 becomes 0.2.
    SetQuadColor(quad, ToD3DColor(colour1.colour.value, static_cast<float>(colour1.Alpha()) / 255.0f));
    object->WriteQuad(0, 0, quad);
    object->UnlockLayer(0);
}
