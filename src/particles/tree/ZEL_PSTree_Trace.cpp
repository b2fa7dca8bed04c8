/*
 * Turns the path of each parent particle into a textured strip. Update offers every parent's
 * position to AddTrailPoint, which lengthens the trail or moves its newest point, then ages all
 * points and drops finished trails. FillVertices later makes one quad from each pair of
 * neighbouring points, with all trails of the leaf sharing one buffer. The trails are keyed by
 * parent particle, and a trail can outlast its parent until its last point has gone.
 */
#include "particles/tree/ZEL_PSTree_Trace.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/parts/PtclTransforms.h"
#include "particles/parts/QuadFill.h"
#include "particles/tree/ZEL_PSTree_Root.h"

#include <algorithm>

void ZEL_PSTree_Trace::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSTree_Trace", 1);
    archive->WriteFloat(trailLifetime.value);
    WriteAgeEnvelopeParams(archive, scaleOverAge);
    WriteAgeEnvelopeParams(archive, alphaOverAge);
    SaveLeafBlock(archive);
}

bool ZEL_PSTree_Trace::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadFloat(trailLifetime.value);
    ReadAgeEnvelopeParams(archive, scaleOverAge);
    ReadAgeEnvelopeParams(archive, alphaOverAge);
    return LoadLeafBlock(archive, archive.ReadBaseBlockHeader());
}

void ZEL_PSTree_Trace::SpawnForParent(const TreeParticleHandle& parentParticle)
{
    // The null test comes before the lookup because the map's index operator would otherwise
    // create an entry under a null key. For a new parent, that same operator creates the empty
    // trail.
    if (parentParticle)
        AddTrailPoint(*parentParticle, trails[parentParticle]);
}

int ZEL_PSTree_Trace::Update(float dt, const TreeParticleList& parents)
{
    // Points are added before the stepping loop, so a new point already takes this frame's step.
    texture.Advance(dt);
    for (const TreeParticleHandle& p : parents)
        if (p)
            AddTrailPoint(*p, trails[p]);
    for (auto it = trails.begin(); it != trails.end();) {
        StepParticles(it->second, dt);
        // Both conditions are needed. A living parent keeps its empty trail for the next point,
        // and a dead parent's entry stays while points remain, since FillVertices reads the
        // parent's matrix and alpha through the key.
        if (it->second.empty() && (!it->first || it->first->IsDead()))
            it = trails.erase(it);
        else
            ++it;
    }
    // One buffer for the whole leaf, even with no trails, to match the single index that
    // FillVertices takes.
    return 1;
}

void ZEL_PSTree_Trace::FillVertices(ZEL_PtclSys_Mesh& mesh, int& index)
{
    // The index advances even when there is no buffer, so the nodes after this one keep their own.
    ZEL_PtclSys_Mesh::Buffer* buffer = mesh.BufferAt(index++);
    if (!buffer)
        return;
    // A trail of n points gives n - 1 quads: trails of 5, 1 and 3 points ask for 4 + 0 + 2 = 6.
    // The size test also keeps the unsigned subtraction from wrapping on an empty trail.
    int wanted = 0;
    for (const auto& trail : trails)
        if (trail.second.size() >= 2)
            wanted += static_cast<int>(std::min<std::size_t>(trail.second.size() - 1, kMaxQuadsPerBuffer));
    int quads = 0;
    DX_V::PCT* out = BeginQuadFill(*buffer, wanted, quads);
    if (!out)
        return;
    const TextureFrames* frames = FirstFrames();
    const float s = static_cast<float>(size.value);
    const float aspect = frames ? frames->aspect : 1.0f;
    // Turns a stored length into a texture advance: with size 10, aspect 1 and length 50, v grows
    // by 50 / 100 = 0.5.
    const float divisor = s * s * aspect;
    const float opacity = static_cast<float>(colour.opacity.cached);
    // Trail points have no parent of their own, so they give just their own alpha; the parent
    // chain enters once, through kAlpha.
    auto drawnAlpha = [](const TreeParticle& x) {
        return x.Parent() ? x.f[TreeParticle::Alpha] * x.Parent()->ChainAlpha() : x.f[TreeParticle::Alpha];
    };
    int written = 0;
    for (const auto& [parentHandle, trail] : trails) {
        if (trail.size() < 2 || !parentHandle)
            continue;
        const TreeParticle& k = *parentHandle;
        const float kAlpha = drawnAlpha(k);
        float v = 0.0f;
        // written runs on across all trails and stops at the quads granted, while v starts from 0
        // again for each trail.
        for (std::size_t i = 0; i + 1 < trail.size() && written < quads; ++i, ++written) {
            const TreeParticle& e = *trail[i];
            const TreeParticle& g = *trail[i + 1];
            const float wE = e.f[TreeParticle::Scale] * s;
            const float wG = g.f[TreeParticle::Scale] * s;
            const float aE = opacity * drawnAlpha(e) * kAlpha;
            const float aG = opacity * drawnAlpha(g) * kAlpha;
            // A size or aspect of 0 gives no texture advance rather than an infinite one.
            const float step = divisor != 0.0f ? g.atlas[0] / divisor : 0.0f;
            // The direction turned by a quarter in the picture plane: (1, 0) becomes (0, 1). With
            // scale 1 and size 10, a point at the origin then gets its edges at (0, 10) and (0,
            // -10).
            const D3DXVECTOR3 pE(-e.Dir().y, e.Dir().x, 0.0f);
            const D3DXVECTOR3 pG(-g.Dir().y, g.Dir().x, 0.0f);
            const D3DXVECTOR3 atE = e.WorldPosition();
            const D3DXVECTOR3 atG = g.WorldPosition();
            // Newer point first on each side; colours, us and vs below follow the same order. The
            // next quad starts from this quad's newer point with the advanced v, so both edges and
            // texture join without a gap.
            const D3DXVECTOR3 corners[4] = {atG + wG * pG, atE + wE * pE, atG - wG * pG, atE - wE * pE};
            const D3DCOLOR cE = PackColour(aE, e.v[TreeParticle::Colour]);
            const D3DCOLOR cG = PackColour(aG, e.v[TreeParticle::Colour]);
            const D3DCOLOR colours[4] = {cG, cE, cG, cE};
            const float us[4] = {1.0f, 1.0f, 0.0f, 0.0f};
            const float vs[4] = {v + step, v, v + step, v};
            for (int c = 0; c < 4; ++c) {
                D3DXVECTOR3 corner;
                // The matrix is applied after widening, so a scale in it changes the strip's width
                // as well as its path.
                D3DXVec3TransformCoord(&corner, &corners[c], &k.world);
                DX_V::PCT& out4 = out[4 * written + c];
                out4.x = corner.x;
                out4.y = corner.y;
                out4.z = corner.z;
                out4.color = colours[c];
                out4.u = us[c];
                out4.v = vs[c];
            }
            v += step;
        }
    }
    buffer->UnlockVertices();
}

void ZEL_PSTree_Trace::ClearParticles()
{
    trails.clear();
}

void ZEL_PSTree_Trace::AddTrailPoint(const TreeParticle& parentParticle, TreeParticleList& trail)
{
    const D3DXVECTOR3 q = parentParticle.WorldPosition();
    const std::size_t n = trail.size();
    // The first two points are added without a distance test, because that test needs a point
    // before the newest one.
    if (n < 2) {
        trail.push_back(MakeTrailPoint(parentParticle, 0.0f));
        return;
    }
    const D3DXVECTOR3 offset = q - trail[n - 2]->Pos();
    const float d = D3DXVec3Length(&offset);
    // Distance is taken from the point before the newest. With both points at x = 0, a parent at 3
    // moves the newest there; at 6 it adds a third point. A moved point keeps its age, as only its
    // position, motion and length are rewritten.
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
    // The geometry factors are sampled once, at the parent's relative age when the point is made,
    // so later ageing of the parent does not alter them. Without geometry the factor is 1.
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
