#include "particles/tree/ZEL_PSTree_Trace.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/parts/PtclTransforms.h"

void ZEL_PSTree_Trace::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSTree_Trace", 1);
    archive->WriteFloat(trailLifetime.value);
    archive.WriteAgeEnvelopeParams(scaleOverAge);
    archive.WriteAgeEnvelopeParams(alphaOverAge);
    SaveLeafBlock(archive);
}

bool ZEL_PSTree_Trace::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadFloat(trailLifetime.value);
    archive.ReadAgeEnvelopeParams(scaleOverAge);
    archive.ReadAgeEnvelopeParams(alphaOverAge);
    return LoadLeafBlock(archive, archive.ReadBaseBlockHeader());
}

void ZEL_PSTree_Trace::SpawnForParent(const TreeParticleHandle& parentParticle)
{
    if (parentParticle)
        AddTrailPoint(*parentParticle, trails[parentParticle]);
}

int ZEL_PSTree_Trace::Update(float dt, const TreeParticleList& parents)
{
    texture.Advance(dt);
    for (const TreeParticleHandle& p : parents)
        if (p)
            AddTrailPoint(*p, trails[p]);
    for (auto it = trails.begin(); it != trails.end();) {
        StepParticles(it->second, dt);
        if (it->second.empty() && (!it->first || it->first->IsDead()))
            it = trails.erase(it);
        else
            ++it;
    }
    return 1;
}

void ZEL_PSTree_Trace::FillVertices(ZEL_PtclSys_Mesh& mesh, int& index)
{
    // The strips are not built yet; the trace keeps its buffer so that later nodes keep theirs.
    ++index;
}

void ZEL_PSTree_Trace::ClearParticles()
{
    trails.clear();
}

void ZEL_PSTree_Trace::AddTrailPoint(const TreeParticle& parentParticle, TreeParticleList& trail)
{
    const D3DXVECTOR3 q = parentParticle.WorldPosition();
    const std::size_t n = trail.size();
    if (n < 2) {
        trail.push_back(MakeTrailPoint(parentParticle, 0.0f));
        return;
    }
    const D3DXVECTOR3 offset = q - trail[n - 2]->Pos();
    const float d = D3DXVec3Length(&offset);
    if (d < kMinSegment) {
        TreeParticle& last = *trail[n - 1];
        last.Pos() = q;
        last.Dir() = parentParticle.Dir();
        last.Vel() = parentParticle.Vel();
        last.atlas[0] = d;
        return;
    }
    trail.push_back(MakeTrailPoint(parentParticle, d));
}

TreeParticleHandle ZEL_PSTree_Trace::MakeTrailPoint(const TreeParticle& parentParticle, float length)
{
    TreeParticleHandle handle(new TreeParticle());
    TreeParticle& point = *handle;
    const float f = parentParticle.f[TreeParticle::RelativeAge];
    // A lifetime of 0 or less ends the point at its first step.
    AddTransform<PtclTr_MaxAge>(point, trailLifetime.value);
    AddTransform<PtclTr_Color>(point, &colour);
    AddTransform<PtclTr_AgeTransform>(point, TreeParticle::Scale, &scaleOverAge);
    AddTransform<PtclTr_AgeTransform>(point, TreeParticle::Alpha, &alphaOverAge);
    AddTransform<PtclTr_PrmMultiplicator>(point, TreeParticle::Scale,
                                          geometry ? geometry->scaleEnvelope.Factor(f) : 1.0f);
    AddTransform<PtclTr_PrmMultiplicator>(point, TreeParticle::Alpha,
                                          geometry ? geometry->alphaEnvelope.Factor(f) : 1.0f);
    point.Pos() = parentParticle.WorldPosition();
    point.Dir() = parentParticle.Dir();
    point.Vel() = parentParticle.Vel();
    point.atlas[0] = length;
    return handle;
}
