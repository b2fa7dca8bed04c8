/*
 * Keeps a set number of animated sprites wandering in a region. Each sprite is a live particle
 * with a PBrownian process, and these processes read the region and motion settings through
 * pointers in ownerParams, so a changed setting reaches sprites already moving. Update steps the
 * existing sprites, corrects their number and then rewrites layer 0, which Render draws. The
 * pointers lead into the generator itself, which is why copying needs its own constructor.
 */
#include "effects/generator/KR_BrownAnimation.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "effects/generator/KR_Smoke.h"
#include "effects/generator/KR_StaticAnimation.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"

#include <algorithm>

KR_BrownAnimation::KR_BrownAnimation()
{
    BindOwnerParams();
}

KR_BrownAnimation::KR_BrownAnimation(const KR_BrownAnimation& other)
    : KR_ParticleRctRgnGenerator(other), spriteCount(other.spriteCount), spriteSize(other.spriteSize),
      motionScale(other.motionScale), frameClock(other.frameClock), retargetPeriod(other.retargetPeriod),
      steeringTime(other.steeringTime)
{
    // ownerParams is not copied from the other generator, as its pointers would lead to that one's
    // settings.
    BindOwnerParams();
    // The copied processes still refer to the source's ownerParams. Without this loop they would
    // follow the wrong generator's settings and be left with a dangling pointer once it is
    // destroyed.
    for (GenParticle& p : live)
        for (PProcess* process : p.processes)
            if (auto* brownian = dynamic_cast<PBrownian*>(process))
                brownian->owner = &ownerParams;
}

void KR_BrownAnimation::BindOwnerParams()
{
    ownerParams.region = &region;
    ownerParams.motionScale = &motionScale;
    ownerParams.retargetPeriod = &retargetPeriod;
    ownerParams.steeringTime = &steeringTime;
}

void KR_BrownAnimation::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_BrownAnimation", 2);
    archive->WriteUInt(spriteCount.value);
    archive->WriteUInt(spriteSize.value);
    archive->WriteUInt(motionScale.value);
    archive->WriteUInt(retargetPeriod.value);
    archive->WriteUInt(steeringTime.value);
    archive->WriteUInt(frameClock.value);
    KR_ParticleRctRgnGenerator::Save(archive);
}

bool KR_BrownAnimation::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadUInt(spriteCount.value);
    ReadSetting(archive, spriteSize);
    ReadSetting(archive, motionScale);
    ReadSetting(archive, retargetPeriod);
    ReadSetting(archive, steeringTime);
    // A version 1 record ends its own fields here, and the frame clock keeps the speed it already
    // has.
    if (version > 1)
        ReadSetting(archive, frameClock);
    return KR_ParticleRctRgnGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_BrownAnimation::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    KR_ParticleRctRgnGenerator::CreateDeviceObjects(runtime);
    // Sprites are made by Update, which fills the empty list at its next call.
    live.clear();
    runtime.SetLayerCount(1);
}

int KR_BrownAnimation::DrawableCount() const
{
    // Limited to what one layer can hold, so that there is a quad for each live sprite.
    return static_cast<int>(std::min<unsigned int>(spriteCount.value, KR_ParticlesObj::kMaxLayerQuads));
}

void KR_BrownAnimation::Update(float time, KR_ParticlesObj& runtime)
{
    frameClock.Advance(time);
    if (!textures.empty())
        StepPictureFrames(textures.front(), frameClock.total, false);
    // Existing sprites move before new ones are added, so a new sprite is first drawn exactly at
    // its random starting place.
    KR_ParticleGenerator::Update(time, runtime);

    const std::size_t count = static_cast<std::size_t>(DrawableCount());
    const D3DXVECTOR3& first = region.corners[0].value;
    const D3DXVECTOR3& last = region.corners[3].value;
    while (live.size() < count) {
        // Corners 0 and 3 are used as opposite corners, and either may hold the larger value. From
        // x = 100 to 300 a draw of 0.25 gives 150.
        const float y = first.y + Random01() * (last.y - first.y);
        const float x = first.x + Random01() * (last.x - first.x);
        GenParticle p(D3DXVECTOR3(x, y, 0.0f));
        p.AddProcess(new PBrownian(&ownerParams));
        live.push_back(std::move(p));
    }
    // Cutting from the end keeps the longest-lived sprites and their motion undisturbed.
    if (live.size() > count)
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(count), live.end());

    runtime.SetLayerQuadCount(0, static_cast<int>(live.size()));
    if (!runtime.LockLayer(0))
        return;
    const PictureTextures* picture = textures.empty() ? nullptr : &textures.front();
    // The size is a share of the picture's own: 64 pixels at 0.5 give 32. Without a picture the
    // quads have no area.
    const float w = picture ? static_cast<float>(picture->width) * spriteSize.cached : 0.0f;
    const float h = picture ? static_cast<float>(picture->height) * spriteSize.cached : 0.0f;
    const D3DCOLOR colour = ToD3DColor(colour1.colour.value, static_cast<float>(colour1.Alpha()) / 255.0f);
    for (std::size_t i = 0; i < live.size(); ++i) {
        GenQuad quad = CentredQuad(live[i].position, w, h);
        SetQuadColor(quad, colour);
        runtime.WriteQuad(0, static_cast<int>(i), quad);
    }
    runtime.UnlockLayer(0);
}

void KR_BrownAnimation::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    KR_Smoke::RenderLayer(*this, renderer, runtime);
}
