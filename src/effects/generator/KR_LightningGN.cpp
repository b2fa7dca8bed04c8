/*
 * Builds a jagged, branching bolt between two points and draws it as textured strips with glow.
 * MakeShape plans how many branches hang on which, and BuildBranch turns that plan into a tree of
 * BranchPoint lists held in mainBranch. Update renews the tree once per appearance, then
 * BuildLayers walks it through WriteBranch, with Brightness giving each point its light from the
 * timeline. CountBranches must agree with what WriteBranch emits, as it sizes the layers
 * beforehand. KR_StringGenerator stores the two end points.
 */
#include "effects/generator/KR_LightningGN.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/generator/GlowPass.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "render/MathHelpers.h"
#include "render/Noise.h"
#include "timing/ZEL_RandomTimeLine.h"
#include "timing/ZEL_Timing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// ---- KR_StringGenerator

void KR_StringGenerator::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_StringGenerator", 1);
    // Six floats, start before end, in the order that Load reads them back.
    for (const D3DXVECTOR3* p : {&start.value, &end.value}) {
        archive->WriteFloat(p->x);
        archive->WriteFloat(p->y);
        archive->WriteFloat(p->z);
    }
    KR_TexParticleGenerator::Save(archive);
}

bool KR_StringGenerator::Load(KR_IOF_Archive& archive, int)
{
    for (D3DXVECTOR3* p : {&start.value, &end.value}) {
        archive->ReadFloat(p->x);
        archive->ReadFloat(p->y);
        archive->ReadFloat(p->z);
    }
    return KR_TexParticleGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

// ---- KR_LightningGN

namespace {
constexpr int kLegacyTimingValues = 7;

// Bounds a stored count, since these numbers drive allocation and recursion in MakeShape and
// BuildBranch.
unsigned int Capped(const MediaParamT<unsigned int>& count, unsigned int most)
{
    return std::min(count.value, most);
}

// Adds to the two totals, so the caller must start them at 0. A main branch of 8 points carrying
// one branch of 4 gives 7 + 3 = 10 segments and 2 branches; an empty list ends the recursion.
void CountBranches(const std::vector<BranchPoint>& points, int& segments, int& branches)
{
    if (points.empty())
        return;
    ++branches;
    segments += static_cast<int>(points.size()) - 1;
    for (const BranchPoint& p : points)
        CountBranches(p.branch, segments, branches);
}

// Vertices 0 and 1 form the starting edge of a quad, 2 and 3 the far edge; SetAlphas and the
// joining in WriteBranch rely on the same order.
void SetU(GenQuad& quad, float atStart, float atEnd)
{
    quad.v[0].u = quad.v[1].u = atStart;
    quad.v[2].u = quad.v[3].u = atEnd;
}

void SetAlphas(GenQuad& quad, unsigned long colour, float atStart, float atEnd)
{
    quad.v[0].color = quad.v[1].color = ToD3DColor(colour, atStart);
    quad.v[2].color = quad.v[3].color = ToD3DColor(colour, atEnd);
}

D3DXVECTOR3 Position(const DX_V::PCT& v)
{
    return D3DXVECTOR3(v.x, v.y, v.z);
}

void PlaceAt(DX_V::PCT& v, const D3DXVECTOR3& p)
{
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
}
} // namespace

void KR_LightningGN::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_LightningGN", 2);
    archive->WriteUInt(coreWidth.value);
    archive->WriteUInt(subdivisions.value);
    archive->WriteUInt(jaggedness.value);
    archive->WriteUInt(seed.value);
    archive->WriteUInt(branchLength.value);
    archive->WriteUInt(branchAngle.value);
    archive->WriteUInt(endWidth.value);
    archive->WriteUInt(firstLevelBranches.value);
    archive->WriteUInt(secondLevelBranches.value);
    archive->WriteUInt(thirdLevelBranches.value);
    archive->WriteUInt(flicker.value);
    archive->WriteUInt(glowWidth.value);
    archive->WriteInt(newShapeEachTime.value);
    KR_StringGenerator::Save(archive);
}

bool KR_LightningGN::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadUInt(coreWidth.value);
    archive->ReadUInt(subdivisions.value);
    ReadSetting(archive, jaggedness);
    archive->ReadUInt(seed.value);
    ReadSetting(archive, branchLength);
    ReadSetting(archive, branchAngle);
    ReadSetting(archive, endWidth);
    archive->ReadUInt(firstLevelBranches.value);
    archive->ReadUInt(secondLevelBranches.value);
    archive->ReadUInt(thirdLevelBranches.value);
    unsigned int legacy[kLegacyTimingValues] = {};
    // Old records keep seven timing values at this place. All seven are read to stay in step with
    // the stream, though only the first five are used below.
    if (version < 2)
        for (unsigned int& t : legacy)
            archive->ReadUInt(t);
    ReadSetting(archive, flicker);
    archive->ReadUInt(glowWidth.value);
    archive->ReadInt(newShapeEachTime.value);
    const bool loaded = KR_StringGenerator::Load(archive, archive.ReadBaseBlockHeader());
    // Waits for the base record and a clean read, so the timeline is not built from partial
    // values.
    if (version < 2 && !archive.Failed()) {
        // The old built-in timing (milliseconds): shown t2, hidden t3 to t4, fades t0 and t1.
        UseRandomTimeline(timing, legacy[3] / 10, legacy[4] / 10, legacy[2] / 10, legacy[0] / 10, legacy[1] / 10);
    }
    return loaded;
}

void KR_LightningGN::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    KR_TexParticleGenerator::CreateDeviceObjects(runtime);
    MakeShape();
    CreateTargetSet();
    runtime.SetLayerCount(3);
}

bool KR_LightningGN::NeedsComposedPicture() const
{
    return CanDrawGlowPass(*this, 1);
}

bool KR_LightningGN::DrawsNothing(const KR_ParticlesObj& object) const
{
    // Tests just the two layers that GlowPass hands to the renderer.
    return !object.LayerShows(0) && !object.LayerShows(1);
}

void KR_LightningGN::Update(float time, KR_ParticlesObj&)
{
    // Stored before BuildLayers runs, because Brightness samples its flicker noise at this time.
    lastTime = time;
    const ZEL_Timing* timeline = timing.Current();
    // Hiding only marks the shape as stale; the first update out of hiding makes the new one,
    // which then stays until the next hiding.
    if (timeline && timeline->State() == TimelineHidden) {
        shapeMade = false;
    } else if (!shapeMade) {
        MakeShape();
        shapeMade = true;
    }
    BuildLayers();
}

void KR_LightningGN::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    GlowPass(renderer, runtime, GlowStep::Whole);
}

void KR_LightningGN::RenderTargets(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    GlowPass(renderer, runtime, GlowStep::Targets);
}

void KR_LightningGN::GlowPass(KR_ABRender& renderer, KR_ParticlesObj& runtime, GlowStep step)
{
    if (!CanDrawGlowPass(*this, 1))
        return;
    // Both layers use image 0: layer 0 is the core and layer 1 its glow.
    RenderGlowPass(*this, renderer, runtime, {{0, 0}}, {{1, 0}}, step);
}

void KR_LightningGN::MakeShape()
{
    // With a fixed seed each call repeats the same random draws and so the same bolt. Adding,
    // dropping or reordering a draw in here or in BuildBranch changes the shape that a stored seed
    // gives.
    if (newShapeEachTime.value == 0)
        std::srand(seed.value);
    mainBranch.clear();
    const unsigned int h = Capped(firstLevelBranches, kMaxBranches);
    const unsigned int i = Capped(secondLevelBranches, kMaxBranches);
    const unsigned int j = Capped(thirdLevelBranches, kMaxBranches);
    std::vector<BranchRecord> first;
    if (h > 0) {
        std::vector<BranchRecord> second(i);
        // Third-level branches are dealt at random to second-level ones. With none of those they
        // are dropped, which also avoids a remainder by zero.
        if (i > 0)
            for (unsigned int k = 0; k < j; ++k)
                second[static_cast<unsigned int>(std::rand()) % i].next.emplace_back();
        first.resize(h);
        // The record is copied, so its third-level entries have to be in place before this loop.
        for (const BranchRecord& record : second)
            first[static_cast<unsigned int>(std::rand()) % h].next.push_back(record);
    }
    BuildBranch(start.value, end.value, mainBranch, static_cast<int>(Capped(subdivisions, kMaxSubdivisions)), 1.0f,
                first, 1.0f);
}

// Fills points with one branch and recurses for the branches that records hang on it. The parent's
// list must not grow meanwhile, since from and points may refer into it.
void KR_LightningGN::BuildBranch(const D3DXVECTOR3& from, const D3DXVECTOR3& to, std::vector<BranchPoint>& points,
                                 int depth, float width, std::vector<BranchRecord>& records, float intensity)
{
    // The points' positions: the two ends, displaced depth times, then smoothed.
    std::vector<D3DXVECTOR3> line{from, to};
    std::vector<D3DXVECTOR3> next;
    // Each pass doubles the segments, so depth 2 turns one segment into 4 with 5 line points. A
    // depth of 0 or less, which deep branches can reach, leaves a straight line.
    for (int pass = 0; pass < depth; ++pass) {
        next.clear();
        next.reserve(line.size() * 2 - 1);
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            const D3DXVECTOR3& p = line[k];
            const D3DXVECTOR3& q = line[k + 1];
            const float e = Random01() * jaggedness.cached;
            const float s = (std::rand() & 1) ? -1.0f : 1.0f;
            next.push_back(p);
            // Moves the midpoint sideways in x and y by a share of the segment's own length, so
            // later passes add finer detail. From (0,0) to (100,0) with e = 0.1 and s = 1 the
            // midpoint becomes (50,-10).
            next.emplace_back((p.x + q.x) / 2 + s * e * (q.y - p.y), (p.y + q.y) / 2 - s * e * (q.x - p.x),
                              (p.z + q.z) / 2);
        }
        next.push_back(line.back());
        line.swap(next);
    }
    points.clear();
    points.reserve(line.size() * 2 - 2);
    points.push_back(BranchPoint{line[0], width, intensity, {}});
    // Cuts corners: an inner point is replaced by two points, each kSmoothing of the way to it
    // from a neighbour. 5 line points thus become 8, which is the size reserved above.
    for (std::size_t k = 1; k < line.size(); ++k) {
        const D3DXVECTOR3& r = line[k - 1];
        const D3DXVECTOR3& o = line[k];
        points.push_back(BranchPoint{r + kSmoothing * (o - r), width, intensity, {}});
        if (k + 1 < line.size()) {
            const D3DXVECTOR3& s = line[k + 1];
            points.push_back(BranchPoint{s + kSmoothing * (o - s), width, intensity, {}});
        }
    }

    const int n = static_cast<int>(points.size());
    // Picks the point each branch grows from. When two records draw the same index, the search
    // below finds the first one, so one branch grows there.
    for (BranchRecord& record : records)
        record.index = std::rand() % n;

    const D3DXVECTOR3 chord = from - to;
    const float chordLength = D3DXVec3Length(&chord);
    // A sideways direction to the chord in the x-y plane; for coinciding ends it is zero, which
    // avoids dividing by a length of 0.
    const D3DXVECTOR3 across =
        chordLength > 0.0f ? D3DXVECTOR3(chord.y, -chord.x, 0.0f) / chordLength : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const float branch = WrapRadians(branchAngle.cached);
    const float cosAngle = std::cos(branch), sinAngle = std::sin(branch);
    // Walks from the tip back to the root, so the width starts at its smallest and grows by an
    // equal step. With width 1, end width 0.2 and 8 points the step is 0.1: 0.2 at the tip, 0.9 at
    // the root.
    float v = endWidth.cached * width;
    for (int index = n - 1; index >= 0; --index) {
        BranchPoint& point = points[static_cast<std::size_t>(index)];
        point.width = v;
        // Falls evenly from the full intensity at the root to 0 at the tip: with 8 points and
        // intensity 1, index 3 gets 4/7 = 0.571.
        point.intensity = n > 1 ? intensity / static_cast<float>(n - 1) * static_cast<float>(n - 1 - index)
                                : intensity;
        const auto record = std::find_if(records.begin(), records.end(),
                                         [index](const BranchRecord& r) { return r.index == index; });
        if (record != records.end()) {
            const D3DXVECTOR3 toEnd = to - point.position;
            const float length = D3DXVec3Length(&toEnd);
            const float s = (std::rand() & 1) ? -1.0f : 1.0f;
            // Swings the remaining way to the end by the branch angle, to a random side.
            const D3DXVECTOR3 direction = toEnd * cosAngle + across * (s * length * sinAngle);
            const float q = Random01() * 0.5f + 0.5f;
            // A branch takes 0.5 to 1 of the branch length setting: with 200 left to the end, q =
            // 0.75 and a setting of 0.5 it is about 75 long.
            const D3DXVECTOR3 branchEnd = point.position + direction * (q * branchLength.cached);
            // Width and intensity of this point were set above and become the starting values of
            // the branch, so it is never brighter than the place it leaves.
            BuildBranch(point.position, branchEnd, point.branch, depth - 1, point.width, record->next,
                        point.intensity);
        }
        v = std::min(1.0f, v + (1.0f - endWidth.cached) * width / static_cast<float>(n));
    }
}

// Light of a point with intensity b in the current phase. Only the fade-in depends on b; in the
// other phases the whole bolt changes together.
float KR_LightningGN::Brightness(float b) const
{
    const ZEL_Timing* timeline = timing.Current();
    const int state = timeline ? timeline->State() : TimelineShown;
    const float visibility = Visibility();
    switch (state) {
    case TimelineFadingOut:
        return visibility * visibility;
    case TimelineShown: {
        const float noise = static_cast<float>(PerlinNoise1D(4, static_cast<double>(lastTime) * 1000.0, 75.0, 0.5));
        // Noise of 0 with a flicker of 0.4 gives 0.8; a flicker of 0 keeps the bolt at full light.
        return 1.0f - (noise + 1.0f) * flicker.cached * 0.5f;
    }
    case TimelineFadingIn:
        // High intensities light up first, so the bolt seems to run from root to tip. At
        // visibility 0.4 a point of 0.5 gets (0.9 - 0.666) x 3 = 0.702, and full light comes once
        // the sum passes 1.
        return visibility > 1.0f - b ? 1.0f : (visibility + b - 0.666f) * 3.0f;
    default:
        return visibility;
    }
}

struct KR_LightningGN::LayerCursor {
    // Next free quad in layers 0, 1 and 2. The cursor is passed by reference through the
    // recursion, so branches continue the numbering instead of overwriting each other.
    int core = 0, glow = 0, spot = 0;
    float coreWidth = 0.0f, glowWidth = 0.0f;
    float uPerPixel = 0.0f;   // image height / width, per core width: u grows by this x length x width
    float coreAlpha = 1.0f, glowAlpha = 1.0f;
};

void KR_LightningGN::BuildLayers()
{
    if (!object)
        return;
    int segments = 0, branches = 0;
    CountBranches(mainBranch, segments, branches);
    // Two end spots per branch, and also two end caps, which is why the core layer gets the same
    // number on top of its segments: 10 segments in 2 branches need 14 core quads.
    const int spots = 2 * branches;
    object->SetLayerQuadCount(0, segments + spots);
    object->SetLayerQuadCount(1, segments);
    object->SetLayerQuadCount(2, spots);
    for (int layer = 0; layer < 3; ++layer)
        object->LockLayer(layer);   // a layer that does not lock takes no quads
    LayerCursor cursor;
    cursor.coreWidth = static_cast<float>(coreWidth.value);
    cursor.glowWidth = static_cast<float>(glowWidth.value);
    // Without a picture, or with one of width 0, uPerPixel stays 0 and the image coordinate does
    // not advance along the bolt.
    const PictureTextures* picture = textures.empty() ? nullptr : &textures.front();
    if (picture && picture->width > 0)
        cursor.uPerPixel = static_cast<float>(picture->height) / static_cast<float>(picture->width);
    cursor.coreAlpha = static_cast<float>(colour1.Alpha()) / 255.0f;
    cursor.glowAlpha = static_cast<float>(colour2.Alpha()) / 255.0f;
    WriteBranch(mainBranch, cursor);
    for (int layer = 0; layer < 3; ++layer)
        object->UnlockLayer(layer);
}

void KR_LightningGN::WriteBranch(const std::vector<BranchPoint>& points, LayerCursor& c)
{
    const std::size_t n = points.size();
    if (n < 2)
        return;
    const float a = c.coreWidth, g = c.glowWidth, hw = c.uPerPixel;
    const unsigned long colour1Value = colour1.colour.value, colour2Value = colour2.colour.value;
    const BranchPoint& first = points.front();
    const BranchPoint& last = points.back();

    for (const BranchPoint* p : {&first, &last}) {
        GenQuad spot = CentredQuad(p->position, p->width * g, p->width * g);
        SetQuadColor(spot, ToD3DColor(colour2Value, Brightness(p->intensity) * c.glowAlpha));
        object->WriteQuad(2, c.spot++, spot);
    }
    // The loop below descends from the far point of each segment, so a branch on point 0 has to be
    // written here or it would be missed.
    WriteBranch(first.branch, c);

    // A cap from a point along the unit direction over length, u from 0 to extent, fading to nothing.
    auto cap = [&](const BranchPoint& p, const D3DXVECTOR3& towards, float length, float u0, float extent,
                   float brightness) {
        // Points away from the neighbour, so the cap extends beyond the end of the branch.
        // Coinciding points give a zero direction instead of a division by zero.
        D3DXVECTOR3 d = p.position - towards;
        const float distance = D3DXVec3Length(&d);
        d = distance > 0.0f ? d * (length / distance) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        GenQuad quad = SegmentQuad(p.position, d, length, a * p.width, a * p.width);
        SetU(quad, u0, u0 + extent);
        SetAlphas(quad, colour1Value, brightness * c.coreAlpha, 0.0f);
        object->WriteQuad(0, c.core++, quad);
    };
    cap(first, points[1].position, 0.5f * a * first.width, 0.0f, 0.5f * hw, Brightness(first.intensity));

    // Segment k's quad at widths scale x the point widths, its corners met with its neighbours' at midpoints.
    auto segment = [&](std::size_t k, float scale) {
        const BranchPoint& p = points[k];
        const BranchPoint& q = points[k + 1];
        const D3DXVECTOR3 d = q.position - p.position;
        return SegmentQuad(p.position, d, D3DXVec3Length(&d), scale * p.width, scale * q.width);
    };
    // Both neighbours average the same two unjoined edges, so their corners land on the same place
    // and no gap opens at a bend. The first segment has nothing before it and the last nothing
    // after, so those edges stay as they are.
    auto joined = [&](std::size_t k, float scale) {
        GenQuad quad = segment(k, scale);
        if (k > 0) {
            const GenQuad before = segment(k - 1, scale);
            PlaceAt(quad.v[0], (Position(quad.v[0]) + Position(before.v[2])) * 0.5f);
            PlaceAt(quad.v[1], (Position(quad.v[1]) + Position(before.v[3])) * 0.5f);
        }
        if (k + 2 < n) {
            const GenQuad after = segment(k + 1, scale);
            PlaceAt(quad.v[2], (Position(quad.v[2]) + Position(after.v[0])) * 0.5f);
            PlaceAt(quad.v[3], (Position(quad.v[3]) + Position(after.v[1])) * 0.5f);
        }
        return quad;
    };
    float u = 0.0f;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const BranchPoint& p = points[k];
        const BranchPoint& q = points[k + 1];
        const D3DXVECTOR3 d = q.position - p.position;
        // Advances u by length in proportion to the image: with hw = 1, a segment of 40, a width
        // of 0.5 and a core of 20 it grows by 1. A core width of 0 keeps u still and avoids the
        // division.
        const float next = a > 0.0f ? u + hw * D3DXVec3Length(&d) * q.width / a : u;
        const float brightness = Brightness(p.intensity);
        GenQuad core = joined(k, a);
        SetU(core, u, next);
        SetQuadColor(core, ToD3DColor(colour1Value, brightness * c.coreAlpha));
        object->WriteQuad(0, c.core++, core);
        // The glow follows the same joints and the same u range as the core, only at its own
        // width.
        GenQuad glow = joined(k, g);
        SetU(glow, u, next);
        SetQuadColor(glow, ToD3DColor(colour2Value, brightness * c.glowAlpha));
        object->WriteQuad(1, c.glow++, glow);
        u = next;
        WriteBranch(q.branch, c);
    }

    const BranchPoint& beforeLast = points[n - 2];
    // Straight on: away from the point before the last.
    cap(last, beforeLast.position, 0.7f * a * last.width, u, 0.7f * hw, Brightness(beforeLast.intensity));
}
