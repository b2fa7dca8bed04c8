/*
 * Picks random start points and directions for three emitter shapes, lays grid cells over them and
 * stores them in archives. Each shape writes its own block first and the shared centre block last.
 * Load reads the fields in that same order but not the shape's own header, which the caller must
 * already have consumed. The random operations add to the incoming point, while GridCell
 * overwrites its output. ZEL_CustomFigure holds one shape as a parameter value and swaps it
 * through SetFigure, which also rebuilds the connection list.
 */
#include "geometry/ZEL_VFigure.h"

#include "archive/ArchiveText.h"
#include "archive/KR_IOF_Archive.h"
#include "geometry/CurveWalker.h"
#include "geometry/SplineNodeRecords.h"
#include "params/Random01.h"
#include "render/MathHelpers.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// r x (b - a) + a, one draw.
float RandomBetween(float a, float b)
{
    return Random01() * (b - a) + a;
}

// Keeps zero out of the divisions and remainders in GridCell.
int AtLeastOne(int count)
{
    return count < 1 ? 1 : count;
}

void TurnAboutY(D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    const D3DXVECTOR3 in = v;
    D3DXVec3TransformCoord(&v, &in, &m);
}

} // namespace

ZEL_VFigure* ZEL_VFigure::CreateByName(const std::string& name)
{
    return CreateDefaultByName(VFigureReaderRegistry(), Utf8ToWide(name));
}

// Runs the full pick and drops the direction. ZEL_VFigure_Rect must keep its own override: its
// RandomPointAndDirection calls RandomPointInside, and without it the two would call each other
// without end.
void ZEL_VFigure::RandomPointInside(D3DXVECTOR3& point)
{
    D3DXVECTOR3 direction;
    RandomPointAndDirection(point, direction, false);
}

void ZEL_VFigure::SaveBaseBlock(KR_IOF_Archive& archive) const
{
    archive.WriteBlockHeader(L"ZEL_VFigure", 1);
    archive->WriteFloat(centre.value.x);
    archive->WriteFloat(centre.value.y);
    archive->WriteFloat(centre.value.z);
}

void ZEL_VFigure::LoadBaseBlock(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    D3DXVECTOR3 c(0.0f, 0.0f, 0.0f);
    archive->ReadFloat(c.x);
    archive->ReadFloat(c.y);
    archive->ReadFloat(c.z);
    centre.Assign(c);
}

void ZEL_VFigure_Rect::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VFigure_Rect", 1);
    archive->WriteUInt(width.value);
    archive->WriteUInt(height.value);
    SaveBaseBlock(archive);
}

bool ZEL_VFigure_Rect::Load(KR_IOF_Archive& archive, int)
{
    unsigned int w = 0;
    unsigned int h = 0;
    archive->ReadUInt(w);
    archive->ReadUInt(h);
    width.Assign(w);
    height.Assign(h);
    LoadBaseBlock(archive);
    return true;
}

void ZEL_VFigure_Rect::RandomPointInside(D3DXVECTOR3& point)
{
    point += centre.value;
    // Half sizes are taken in float, so an odd width keeps its half: 5 gives offsets from -2.5 to
    // 2.5.
    const float halfWidth = static_cast<float>(width.value) / 2.0f;
    const float halfHeight = static_cast<float>(height.value) / 2.0f;
    point.x += RandomBetween(-halfWidth, halfWidth);
    point.y += RandomBetween(-halfHeight, halfHeight);
}

void ZEL_VFigure_Rect::RandomPointAndDirection(D3DXVECTOR3& point, D3DXVECTOR3& direction, bool turnAboutY)
{
    // Picking into a zero vector makes the direction run from the origin to the picked point,
    // centre included, whatever the caller passed in point.
    D3DXVECTOR3 q(0.0f, 0.0f, 0.0f);
    RandomPointInside(q);
    const float length = D3DXVec3Length(&q);
    if (length > 0.0f && std::isfinite(length)) {
        direction = q / length;
    } else {
        // A pick exactly at the origin, as from a 0 x 0 rectangle centred there, has no direction
        // and dividing by its length would give NaN, so unit X is turned by a random angle
        // instead.
        D3DXMATRIX turn;
        D3DXMatrixRotationZ(&turn, -(Random01() * 360.0f) * 3.1415927f / 180.0f);
        const D3DXVECTOR3 unitX(1.0f, 0.0f, 0.0f);
        D3DXVec3TransformCoord(&direction, &unitX, &turn);
    }
    if (turnAboutY) {
        // One angle turns both vectors, so the direction still fits the point. The axis passes
        // through the origin, so the centre's offset is turned as well.
        D3DXMATRIX m;
        D3DXMatrixRotationY(&m, Random01() * 6.2831855f);
        TurnAboutY(q, m);
        TurnAboutY(direction, m);
    }
    point += q;
}

D3DXVECTOR3& ZEL_VFigure_Rect::GridCell(D3DXVECTOR3& out, int index, int rows, int columns)
{
    rows = AtLeastOne(rows);
    columns = AtLeastOne(columns);
    const float w = static_cast<float>(width.value);
    const float h = static_cast<float>(height.value);
    const float cw = w / static_cast<float>(columns);
    const float ch = h / static_cast<float>(rows);
    const D3DXVECTOR3& c = centre.value;
    // Example: width 100, height 60, 3 rows, 4 columns give cells of 25 x 20. Index 5 is column 1,
    // row 1, so x is 25 - 37.5 = -12.5 and y is 20 - 20 = 0 from the centre.
    out = D3DXVECTOR3(c.x + static_cast<float>(index % columns) * cw - (w - cw) / 2.0f,
                      c.y + static_cast<float>(index / columns) * ch - (h - ch) / 2.0f, c.z);
    return out;
}

void ZEL_VFigure_Sector::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VFigure_Sector", 1);
    archive->WriteUInt(innerRadius.value);
    archive->WriteUInt(outerRadius.value);
    archive->WriteUInt(sector.value);
    archive->WriteUInt(sector.spread.value);
    SaveBaseBlock(archive);
}

bool ZEL_VFigure_Sector::Load(KR_IOF_Archive& archive, int)
{
    unsigned int v = 0;
    archive->ReadUInt(v);
    innerRadius.Assign(v);
    archive->ReadUInt(v);
    outerRadius.Assign(v);
    archive->ReadUInt(v);
    sector.Assign(v);
    sector.UpdateVectors();
    archive->ReadUInt(v);
    sector.spread.Assign(v);
    LoadBaseBlock(archive);
    return true;
}

void ZEL_VFigure_Sector::RandomPointAndDirection(D3DXVECTOR3& point, D3DXVECTOR3& direction, bool turnAboutY)
{
    const float outer = static_cast<float>(outerRadius.value);
    float rho = 0.0f;
    // The square root spreads points evenly by area instead of crowding them near the inner edge.
    // With radii 3 and 5, k is 0.36: a draw of 0 gives 3, 0.5 about 4.12, and 1 gives 5. An outer
    // radius of 0 skips the division and leaves rho at 0.
    if (outerRadius.value != 0) {
        const float ratio = static_cast<float>(innerRadius.value) / outer;
        const float k = ratio * ratio;
        rho = outer * std::sqrt(Random01() * (1.0f - k) + k);
    }
    const float spread = static_cast<float>(sector.spread.value);
    // Subtracting from 360 makes the angle run clockwise: 90 becomes 270, which points along
    // negative y. A spread of 60 then varies it by up to 30 either way.
    const float towards = 360.0f - static_cast<float>(sector.value % 360u);
    const double a = WrapRadians((towards - RandomBetween(-spread, spread) * 0.5f) * kDegreesToRadians);
    direction = D3DXVECTOR3(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f);
    if (turnAboutY) {
        // A second, independent draw from the same angle range sets the turn about Y.
        const float turn = WrapRadians((towards - RandomBetween(-spread, spread) * 0.5f) * kDegreesToRadians);
        D3DXMATRIX m;
        D3DXMatrixRotationY(&m, turn);
        TurnAboutY(direction, m);
    }
    // The direction is turned before it is scaled, so the point lies along the final direction;
    // the centre itself is not turned.
    point += centre.value + direction * rho;
}

D3DXVECTOR3& ZEL_VFigure_Sector::GridCell(D3DXVECTOR3& out, int index, int rows, int columns)
{
    rows = AtLeastOne(rows);
    columns = AtLeastOne(columns);
    const float spread = static_cast<float>(sector.spread.value);
    // Columns are centred in equal slices: direction 90, spread 90 and 3 columns give 60, 90 and
    // 120 degrees.
    const float a = WrapRadians((spread / static_cast<float>(columns) * (static_cast<float>(index % columns) + 0.5f) +
                                 (static_cast<float>(sector.value % 360u) - spread / 2.0f)) *
                                kDegreesToRadians);
    const float inner = static_cast<float>(innerRadius.value);
    const float band = static_cast<float>(outerRadius.value) - inner;
    // Rows are centred in equal bands: radii 10 and 40 with 3 rows give 35, 25 and 15.
    const float u = band / static_cast<float>(rows) * (static_cast<float>(rows - index / columns) - 0.5f) + inner;
    const D3DXVECTOR3& c = centre.value;
    // Subtracting the sine keeps the clockwise sense used by the random pick.
    out = D3DXVECTOR3(c.x + std::cos(a) * u, c.y - std::sin(a) * u, c.z);
    return out;
}

void ZEL_VFigure_BSpline::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VFigure_BSpline", 1);
    WriteSplineNodeRecords(archive, path.points);
    SaveBaseBlock(archive);
}

bool ZEL_VFigure_BSpline::Load(KR_IOF_Archive& archive, int)
{
    ReadSplinePoints(archive, path.points);
    // The points were filled in directly, with no notification, so the undo snapshot and the
    // samples are both refreshed by hand. The random pick reads the samples, not the points.
    path.undo.OnChanged(nullptr);
    path.Resample();
    LoadBaseBlock(archive);
    return true;
}

void ZEL_VFigure_BSpline::RandomPointAndDirection(D3DXVECTOR3& point, D3DXVECTOR3& direction, bool)
{
    const float length = CurveSamplesLength(path.samples);
    // The length comes from the same samples the walker reads, so the distance drawn fits them.
    const float d = Random01() * length;
    const float band = static_cast<float>(bandWidth.value);
    const float offset = RandomBetween(-band, band);
    CurveWalker walker;
    walker.samples = &path.samples;
    D3DXVECTOR3 q(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 along(1.0f, 0.0f, 0.0f);
    walker.Seek(d, offset, q, along);
    // The test that follows is written as a negated comparison so that a NaN length also falls
    // back to unit X.
    direction = NormalizeOrZero(along);
    // A path of coincident points has no direction of its own.
    if (!(D3DXVec3LengthSq(&direction) > 0.0f))
        direction = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    point += centre.value + q;
}

D3DXVECTOR3& ZEL_VFigure_BSpline::GridCell(D3DXVECTOR3& out, int, int, int)
{
    out = centre.value;
    return out;
}

ZEL_CustomFigure::ZEL_CustomFigure()
{
    SetFigure(KR_SafePtr<ZEL_VFigure>(ZEL_VFigure::CreateByName("ZEL_VFigure_Rect")));
}

// Both parameters then refer to the same figure object, so a change made inside it shows through
// both.
ZEL_CustomFigure::ZEL_CustomFigure(const ZEL_CustomFigure& other) : MediaParamT<KR_SafePtr<ZEL_VFigure>>(other)
{
    if (value)
        value->Attach(connections);
}

ZEL_CustomFigure& ZEL_CustomFigure::operator=(const ZEL_CustomFigure& other)
{
    if (this != &other)
        SetFigure(other.value);
    return *this;
}

void ZEL_CustomFigure::SetRect(unsigned int width, unsigned int height)
{
    ZEL_VFigure_Rect* rect = CastMemberOrDestroy<ZEL_VFigure_Rect>(ZEL_VFigure::CreateByName("ZEL_VFigure_Rect"));
    if (!rect)
        return;
    KR_SafePtr<ZEL_VFigure> handle(rect);
    // The sizes are set before SetFigure, so whoever is notified sees the finished rectangle.
    rect->width.Assign(width);
    rect->height.Assign(height);
    SetFigure(handle);
}

void ZEL_CustomFigure::SetSector(unsigned int direction, unsigned int spread, unsigned int outerRadius)
{
    ZEL_VFigure_Sector* sector =
        CastMemberOrDestroy<ZEL_VFigure_Sector>(ZEL_VFigure::CreateByName("ZEL_VFigure_Sector"));
    if (!sector)
        return;
    KR_SafePtr<ZEL_VFigure> handle(sector);
    sector->innerRadius.Assign(0u);
    sector->outerRadius.Assign(outerRadius);
    sector->sector.spread.Assign(spread);
    sector->sector.SetValue(direction);
    SetFigure(handle);
}

void ZEL_CustomFigure::SetFigure(const KR_SafePtr<ZEL_VFigure>& figure, MediaControl* source)
{
    // Compares object identity, not contents: setting the same figure again does not notify, but
    // its connections are still rebuilt below.
    if (figure.Get() != value.Get())
        SetValue(figure, source);
    connections.Clear();
    if (value)
        value->Attach(connections);
}

void ZEL_CustomFigure::Load(KR_IOF_Archive& archive)
{
    if (ZEL_VFigure* figure = archive.ReadFigure())
        SetFigure(KR_SafePtr<ZEL_VFigure>(figure));
}

void ZEL_CustomFigure::Save(KR_IOF_Archive& archive) const
{
    if (value) {
        value->Save(archive);
        return;
    }
    // With no figure held, a default rectangle is written so that the record is still there to
    // read.
    ZEL_VFigure_Rect().Save(archive);
}
