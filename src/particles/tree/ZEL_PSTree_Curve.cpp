/*
 * Turns the curve groups of a physics object into textured ribbons and can lay an inner glow over
 * them. Spawning gives each new head a colour transform and an atlas cell; Update hands the time
 * step to the physics. FillVertices takes each group through BuildSamples, which measures the line
 * and finds its side normals, and BuildRibbon, which cuts it to the head's visible span and writes
 * the triangles. Draw finds the same mesh buffer by a running index, so both must visit nodes in
 * the same order.
 */
#include "particles/tree/ZEL_PSTree_Curve.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "archive/document/ZEL_DocResManager.h"
#include "particles/parts/PartsRecords.h"
#include "particles/parts/PtclTransforms.h"
#include "particles/parts/QuadFill.h"
#include "particles/tree/ZEL_PSTree_Root.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The z part of the cross product: positive when b lies counter-clockwise of a with y up, as (1,
// 0) and (0, 1) give 1, and 0 when they are parallel.
float Cross2(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x * b.y - a.y * b.x;
}

// The point a fraction t of the way from a to b.
D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t)
{
    return a + (b - a) * t;
}

} // namespace

ZEL_PSTree_Curve::ZEL_PSTree_Curve(const ZEL_PtclSys_GeometryHandle& geometry_) : ZEL_PSTree_Leaf(geometry_)
{
    Select(1, KR_SafePtr<ZEL_PtclSys_Physics>(new ZEL_PtclSysPhys_FractalCurv()));
}

ZEL_PSTree_Curve::~ZEL_PSTree_Curve() = default;

void ZEL_PSTree_Curve::Select(int kind, const KR_SafePtr<ZEL_PtclSys_Physics>& chosen)
{
    physicsKind.SetValue(kind);
    physicsChoices[kind] = chosen;
    physics = chosen;
}

ZEL_PtclSysPhys_Curves* ZEL_PSTree_Curve::Curves() const
{
    return dynamic_cast<ZEL_PtclSysPhys_Curves*>(physics.Get());
}

bool ZEL_PSTree_Curve::IsUsable() const
{
    return Curves() != nullptr;
}

void ZEL_PSTree_Curve::Save(KR_IOF_Archive& archive)
{
    // Load reads by this version: from 2 on a record holds kind and ribbon width, from 3
    // normalise, from 4 the inner glow. Both sides keep the same order.
    archive.WriteBlockHeader(L"ZEL_PSTree_Curve", 4);
    archive->WriteInt(physicsKind.value);
    if (physics) {
        physics->Save(archive);
    } else {
        // A curve without physics is written with a default one, so that its record stays readable.
        ZEL_PtclSysPhys_FractalCurv fractal;
        fractal.Save(archive);
    }
    for (const MediaParamT<unsigned int>& length : lengths)
        archive->WriteUInt(length.value);
    for (const ZEL_CustomGraph& graph : widthProfile)
        graph.Save(archive);
    for (const ZEL_CustomGraph& graph : alphaProfile)
        graph.Save(archive);
    archive->WriteUInt(ribbonWidth.value);
    archive->WriteInt(normalise.value);
    archive->WriteUInt(innerGlowAmount.value);
    archive->WriteInt(static_cast<int>(innerGlowColour.colour.value));
    archive->WriteUInt(innerGlowColour.transparency.value);
    SaveLeafBlock(archive);
}

bool ZEL_PSTree_Curve::Load(KR_IOF_Archive& archive, int version)
{
    int kind = 0;
    if (version >= 2)
        archive->ReadInt(kind);
    KR_SafePtr<ZEL_PtclSys_Physics> read(archive.ReadItem<ZEL_PtclSys_Physics>());
    // Older records have no kind, so it follows from the class read: a fractal curve is 1, as in
    // the constructor, and anything else 2.
    if (version < 2)
        kind = dynamic_cast<ZEL_PtclSysPhys_FractalCurv*>(read.Get()) ? 1 : 2;
    Select(kind, read);
    for (MediaParamT<unsigned int>& length : lengths)
        archive->ReadUInt(length.value);
    for (ZEL_CustomGraph& graph : widthProfile)
        graph.Load(archive);
    for (ZEL_CustomGraph& graph : alphaProfile)
        graph.Load(archive);
    if (version >= 2) {
        archive->ReadUInt(ribbonWidth.value);
    } else if (ZEL_PtclSysPhys_Curves* curves = Curves()) {
        // The width was the physics' own; it moved to the curve, and the physics' width became a factor of 1.
        const float old = curves->strip.width.jitter.cached;
        ribbonWidth.value = old > 0.0f ? static_cast<unsigned int>(old) : 0u;
        curves->strip.width.jitter.SetValue(1);
    }
    if (version >= 3)
        archive->ReadInt(normalise.value);
    if (version >= 4) {
        archive->ReadUInt(innerGlowAmount.value);
        int glow = 0;
        archive->ReadInt(glow);
        innerGlowColour.colour.value = static_cast<unsigned long>(static_cast<unsigned int>(glow));
        ReadSetting(archive, innerGlowColour.transparency);
    }
    return LoadLeafBlock(archive, archive.ReadBaseBlockHeader());
}

void ZEL_PSTree_Curve::Restart()
{
    if (ZEL_PtclSysPhys_Curves* curves = Curves())
        curves->RebuildGroups();
}

// Stores the cell size in atlas[0] and [1] and a random cell's corner in [2] and [3]. With 4
// columns and 2 rows, draws of 7 and 5 give column 3 and row 1, so the corner is (0.75, 0.5).
void ZEL_PSTree_Curve::PickAtlasCell(TreeParticle& head) const
{
    const unsigned int columns = AtlasColumns();
    const unsigned int rows = AtlasRows();
    head.atlas[0] = 1.0f / static_cast<float>(columns);
    head.atlas[1] = 1.0f / static_cast<float>(rows);
    head.atlas[2] = static_cast<float>(static_cast<unsigned int>(std::rand()) % columns) / static_cast<float>(columns);
    head.atlas[3] = static_cast<float>(static_cast<unsigned int>(std::rand()) % rows) / static_cast<float>(rows);
}

void ZEL_PSTree_Curve::SpawnForParents(const TreeParticleList& parents)
{
    if (!physics)
        return;
    for (const TreeParticleHandle& head : physics->BuildGroups(&parents)) {
        AddTransform<PtclTr_Color>(*head, &colour);
        PickAtlasCell(*head);
    }
}

void ZEL_PSTree_Curve::SpawnForParent(const TreeParticleHandle& parentParticle)
{
    m_oneParent.clear();
    m_oneParent.push_back(parentParticle);
    SpawnForParents(m_oneParent);
    m_oneParent.clear();
}

int ZEL_PSTree_Curve::Update(float dt, const TreeParticleList& parents)
{
    if (physics)
        physics->Update(dt);
    return 1;
}

void ZEL_PSTree_Curve::ClearParticles()
{
    if (physics)
        physics->Clear();
    ForEachNode(children, [](ZEL_PSTree_Node& child) { child.ClearParticles(); });
}

void ZEL_PSTree_Curve::OnTextureChanged()
{
    ZEL_PSTree_Leaf::OnTextureChanged();
    if (ZEL_PtclSysPhys_Curves* curves = Curves())
        for (const ZEL_PtclSysPhys_Curves::Group& group : curves->groups)
            if (group.head)
                PickAtlasCell(*group.head);
}

void ZEL_PSTree_Curve::CreateDeviceObjects()
{
    ZEL_PSTree_Leaf::CreateDeviceObjects();
    m_innerGlowControl.Attach(this, &innerGlowAmount, &ZEL_PSTree_Curve::OnInnerGlowChanged);
    MakeInnerGlow();
}

void ZEL_PSTree_Curve::MakeInnerGlow()
{
    // Amount 0 draws no inner glow: no targets, no mask.
    if (innerGlowAmount.value == 0) {
        innerGlow.reset();
        return;
    }
    if (!innerGlow || innerGlow->RegisteredStore() != CurrentDocumentStore())
        innerGlow = std::make_unique<ZEL_InnerGlowEffect>();
    innerGlow->amount.SetValue(innerGlowAmount.value);
    innerGlow->colour.colour.value = innerGlowColour.colour.value;
    innerGlow->colour.transparency.SetValue(innerGlowColour.transparency.value);
    innerGlow->Resize();
    // The old effect goes first, so that without a current document none is left from an earlier
    // call.
    innerGlow->SetEffect(nullptr);
    if (KR_DocResManager* document = CurrentDocument())
        innerGlow->SetEffect(document->GetEffect(glowEffectLink).Get());
}

void ZEL_PSTree_Curve::OnInnerGlowChanged()
{
    // A rebuild runs when the glow's presence disagrees with the amount: 0 to 5 builds it, 5 to 8
    // passes the number on, 8 to 0 drops it.
    if ((innerGlowAmount.value > 0) != (innerGlow != nullptr))
        MakeInnerGlow();
    else if (innerGlow)
        innerGlow->amount.SetValue(innerGlowAmount.value);
}

// Reads the graph of the start, middle or end zone at the position's fraction within it. The
// head's strip[1] scales the total, but start and end keep their lengths and the middle takes the
// rest. With lengths 10, 80 and 10 and a factor of 1.5, the total is 150 and the middle 130, so x
// = 0.5 is at 75 and reads the middle graph at 65 / 130 = 0.5.
float ZEL_PSTree_Curve::Profile(const ZEL_CustomGraph (&profile)[3], float x, const TreeParticle& h) const
{
    const float a = static_cast<float>(lengths[Middle].value);
    const float b = static_cast<float>(lengths[End].value);
    const float cs = static_cast<float>(lengths[Start].value);
    const float total = (a + b + cs) * h.strip[1];
    const float m = total - (b + cs);
    const float p = total * x;
    // No room for a middle: start and end overlap and their values multiply. With a factor of 0.1
    // in that example, total is 10 and m is -10, so x = 0.5 reads both graphs at 0.5.
    if (m <= 0.0f)
        return profile[Start].Value(SafeRatio(p, cs)) * profile[End].Value(SafeRatio(p - cs - m, b));
    if (p < cs)
        return profile[Start].Value(SafeRatio(p, cs));
    if (p - cs <= m)
        return profile[Middle].Value(SafeRatio(p - cs, m));
    return profile[End].Value(SafeRatio(p - cs - m, b));
}

// The passes build on each other: positions, segment normals and running lengths, joints, the side
// exchange at turns, then the two ends. Fewer than two points leave out empty, and BuildRibbon
// then draws nothing.
void ZEL_PSTree_Curve::BuildSamples(const TreeParticleList& points, std::vector<Sample>& out) const
{
    out.clear();
    const std::size_t n = points.size();
    if (n < 2)
        return;
    for (const TreeParticleHandle& point : points) {
        Sample s;
        s.position = point ? point->WorldPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        out.push_back(s);
    }
    // Segment normals; a segment of length 0 takes its neighbour's, a group of one place the straight line's.
    D3DXVECTOR3 last(0.0f, 0.0f, 0.0f);
    bool haveNormal = false;
    std::size_t firstValid = n;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const D3DXVECTOR3 d = out[k + 1].position - out[k].position;
        const float len = D3DXVec3Length(&d);
        if (len > 0.0f) {
            last = D3DXVECTOR3(d.y / len, -d.x / len, 0.0f);
            if (!haveNormal)
                firstValid = k;
            haveNormal = true;
        }
        out[k].out = last;
        out[k + 1].in = last;
        out[k + 1].length = out[k].length + len;
    }
    // Segments before the first one with length had no normal to copy and take that one's now. If
    // none has length, firstValid is still n and the loop fills every segment.
    const D3DXVECTOR3 lead = haveNormal ? out[firstValid].out : D3DXVECTOR3(0.0f, -1.0f, 0.0f);
    for (std::size_t k = 0; k < firstValid && k + 1 < n; ++k) {
        out[k].out = lead;
        out[k + 1].in = lead;
    }
    const float total = out[n - 1].length;
    if (normalise.value != 0 && total > 0.0f)
        for (Sample& s : out)
            s.length /= total;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        Sample& s = out[k];
        s.miter = -s.in;
        if (s.in != s.out) {
            const D3DXVECTOR3 a = out[k - 1].position - s.position;
            const D3DXVECTOR3 b = s.position - out[k + 1].position;
            const float det = Cross2(a, b);
            // Below this limit the miter stays at -in, which also avoids dividing by almost 0 on a
            // straight line. For a square left turn at the origin with unit segments, in is (0,
            // -1) and out is (1, 0); det is 1, t is -1, the edges meet at (1, -1), and the miter
            // is the mirrored (-1, 1) on the inner side.
            if (det >= 1e-7f) {
                // The two edges moved out by their normals meet at the intersection.
                const D3DXVECTOR3 p1 = s.position + s.in;
                const D3DXVECTOR3 p2 = s.position + s.out;
                const float t = Cross2(p2 - p1, b) / det;
                const D3DXVECTOR3 at = p1 + a * t;
                s.miter = D3DXVECTOR3(s.position.x - at.x, s.position.y - at.y, s.position.z);
            }
        }
    }
    for (std::size_t k = 1; k + 1 < n; ++k) {
        Sample& s = out[k];
        // Negative means a clockwise turn with y up. The sides change over so that the in and out
        // corners stay on the outer side of the bend; flag 0 tells BuildRibbon about it.
        if (Cross2(s.position - out[k - 1].position, out[k + 1].position - out[k - 1].position) < 0.0f) {
            s.in = -s.in;
            s.out = -s.out;
            s.miter = -s.miter;
            s.flag = 0;
        }
    }
    out[0].in = out[0].out;
    out[0].miter = -out[0].out;
    out[n - 1].out = out[n - 1].in;
    out[n - 1].miter = -out[n - 1].in;
}

// Writes four vertices per sample and five triangles per pair of neighbouring samples, starting at
// the given counts. The counts are copies, so the caller moves its own on by the returned number
// of samples.
int ZEL_PSTree_Curve::BuildRibbon(const std::vector<Sample>& samples, const TreeParticle& h, DX_V::PCT* vertexOut,
                                  WORD* indexOut, int vertices, int triangles, int maxVertices) const
{
    const std::size_t n = samples.size();
    if (n < 2)
        return 0;
    const float lengthSum = static_cast<float>(lengths[Middle].value + lengths[End].value + lengths[Start].value);
    const float l = lengthSum * h.strip[1];
    const float halfWidthBase = static_cast<float>(ribbonWidth.value) * h.strip[0] * 0.5f;
    // One texture repeat along the ribbon. With a width of 20, a cell aspect of 2 and l = 200,
    // tile is 40, and the sample at length 0.5 gets v = 100 / 40 = 2.5.
    const float tile = CellAspect() * (static_cast<float>(ribbonWidth.value) * h.strip[0]);
    const float visibleStart = h.strip[2];
    const float visibleEnd = h.strip[3];
    const TextureFrames* frames = FirstFrames();
    const float u1 = frames ? frames->uScale : 1.0f;
    const float us = h.atlas[0];
    const float uo = h.atlas[2];
    // Points run along a unit line, so a pivotX of 0 puts the line's middle, x = 0.5, on the head.
    const float pivot = pivotX.cached + 0.5f;
    const D3DXVECTOR3 at = h.WorldPosition();
    const float chain = h.Parent() ? h.Parent()->ChainAlpha() : 1.0f;
    const float opacity = static_cast<float>(colour.opacity.cached);
    const D3DXVECTOR3& rgb = h.v[TreeParticle::Colour];

    std::size_t v = 0;
    while (v < n && samples[v].length < visibleStart)
        ++v;
    if (v == n)
        return 0;
    int emitted = 0;
    int prevFlag = 1;
    for (std::size_t k = v; k < n; ++k) {
        if (vertices + 4 > maxVertices)
            break;
        D3DXVECTOR3 position = samples[k].position;
        float length = samples[k].length;
        bool last = false;
        // The first kept sample slides back to the visible start. With samples at 0.2 and 0.3 and
        // a start of 0.25, t is 0.5 and the ribbon begins halfway between them.
        if (k == v && k > 0 && length > visibleStart) {
            const float t = SafeRatio(visibleStart - samples[k - 1].length, length - samples[k - 1].length);
            position = Lerp(samples[k - 1].position, position, t);
            length = visibleStart;
        }
        if (length > visibleEnd) {
            last = true;
            if (k > 0) {
                const float from = k == v ? visibleStart : samples[k - 1].length;
                const D3DXVECTOR3 fromPos = k == v ? position : samples[k - 1].position;
                const float t = SafeRatio(visibleEnd - from, length - from);
                position = Lerp(fromPos, position, t);
            }
            length = visibleEnd;
        }
        const Sample& s = samples[k];
        const D3DXVECTOR3 c((position.x - pivot) * l, position.y * l, position.z * l);
        const float w = Profile(widthProfile, length, h) * halfWidthBase;
        const D3DXVECTOR3 corners[4] = {c + s.miter * w, c, c + s.in * w, c + s.out * w};
        const float alphaFactor = std::min(1.0f, Profile(alphaProfile, length, h) * h.f[TreeParticle::Alpha] * chain);
        const D3DCOLOR colourValue = PackColour(std::floor(opacity) * alphaFactor, rgb);
        float left = uo;
        float right = us * u1 + uo;
        // The sides were exchanged at this sample, so the texture's sides are too; otherwise the
        // image would flip across the bend.
        if (s.flag == 0)
            std::swap(left, right);
        const float uCoords[4] = {left, us * u1 * 0.5f + uo, right, right};
        const float vCoord = SafeRatio(length * l, tile);
        for (int i = 0; i < 4; ++i) {
            D3DXVECTOR3 corner;
            D3DXVec3TransformCoord(&corner, &corners[i], &h.local);
            corner += at;
            D3DXVec3TransformCoord(&corner, &corner, &h.world);
            DX_V::PCT& out = vertexOut[vertices + i];
            out.x = corner.x;
            out.y = corner.y;
            out.z = corner.z;
            out.color = colourValue;
            out.u = uCoords[i];
            out.v = vCoord;
        }
        if (emitted > 0) {
            const int b = vertices - 4;
            const bool same = prevFlag == s.flag;
            // When the sides differ from the previous sample's, the new miter corner lies across
            // from the old one, so the two side targets trade places.
            const int x = same ? b + 4 : b + 6;
            const int f = same ? b + 6 : b + 4;
            // Two triangles for each half of the segment, the outer half running from the previous
            // out corner to this in corner, and a fifth that fills the wedge between in and out at
            // this sample's bend.
            const int tris[15] = {b, x, b + 5, b, b + 1, b + 5, b + 1, b + 5, f, b + 1, b + 3, f, b + 6, b + 5, b + 7};
            WORD* into = indexOut + 3 * triangles;
            for (int i = 0; i < 15; ++i)
                into[i] = static_cast<WORD>(tris[i]);
            triangles += 5;
        }
        prevFlag = s.flag;
        vertices += 4;
        ++emitted;
        if (last)
            break;
    }
    return emitted;
}

void ZEL_PSTree_Curve::FillVertices(ZEL_PtclSys_Mesh& mesh, int& index)
{
    // The index moves on even if there is nothing to fill, so the nodes that follow keep their own
    // buffers.
    ZEL_PtclSys_Mesh::Buffer* buffer = mesh.BufferAt(index++);
    ZEL_PtclSysPhys_Curves* curves = Curves();
    if (!buffer || !curves)
        return;
    int points = 0;
    int segments = 0;
    for (const ZEL_PtclSysPhys_Curves::Group& group : curves->groups) {
        if (!group.head || !group.group)
            continue;
        const int n = static_cast<int>(std::min<std::size_t>(group.Points().size(), kMaxIndexedVertices));
        // An upper bound: groups of 17 and 9 points ask for 4 x 26 = 104 vertices and 5 x 24 = 120
        // triangles. Clamping at each step keeps the int sums from overflowing.
        points = std::min(points + n, kMaxIndexedVertices);
        segments = std::min(segments + std::max(n - 1, 0), kMaxIndexedVertices);
    }
    buffer->Reserve(4 * points, 5 * segments);
    buffer->drawTriangles = 0;
    const int maxVertices = std::min(buffer->HeldVertices(), kMaxIndexedVertices);
    const int maxTriangles = buffer->HeldTriangles();
    DX_V::PCT* vertexOut = buffer->LockVertices();
    WORD* indexOut = vertexOut ? buffer->LockIndices() : nullptr;
    int vertices = 0;
    int triangles = 0;
    if (vertexOut && indexOut) {
        for (const ZEL_PtclSysPhys_Curves::Group& group : curves->groups) {
            if (!group.head || !group.group)
                continue;
            BuildSamples(group.Points(), m_samples);
            // Pairs of samples that fit both buffers.
            const int roomVertices = std::min(maxVertices, vertices + 4 * ((maxTriangles - triangles) / 5 + 1));
            // 12 free triangles hold two pairs, hence 12 / 5 + 1 = 3 samples, because the first
            // sample makes no triangles.
            const int emitted = BuildRibbon(m_samples, *group.head, vertexOut, indexOut, vertices, triangles,
                                            roomVertices);
            vertices += 4 * emitted;
            triangles += 5 * std::max(emitted - 1, 0);
            if (vertices + 4 > maxVertices)
                break;
        }
    }
    buffer->UnlockIndices();
    // The inner glow reaches no further than the ribbons.
    buffer->MeasureQuads(vertices / 4);
    buffer->UnlockVertices();
    buffer->Reserve(vertices, triangles);
    buffer->drawTriangles = triangles;
}

void ZEL_PSTree_Curve::Draw(ZEL_PtclSys_Mesh& mesh, int& index, ID3DXEffect* effect, KR_ABRender& renderer,
                            int* pending)
{
    // Kept because the leaf's Draw gets the index by reference and may move it on.
    const int own = index;
    ZEL_PSTree_Leaf::Draw(mesh, index, effect, renderer, pending);
    ZEL_PtclSys_Mesh::Buffer* buffer = mesh.BufferAt(own);
    if (!buffer || !effect || !innerGlow || innerGlowAmount.value == 0 || DrawnTriangles(*buffer) <= 0)
        return;
    // Without a mask the ribbons drawn by the leaf remain, just without the glow. Otherwise order
    // matters: ribbons into the mask, then the glow, then composition.
    if (!innerGlow->BeginMask(renderer))
        return;
    // The mask is the ribbons as the leaf draws them.
    DrawQuads(*buffer, effect, renderer);
    innerGlow->RenderGlow(renderer, buffer);
    innerGlow->ComposeMasked(renderer);
}
