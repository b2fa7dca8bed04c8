/*
 * Evaluates piecewise-linear value graphs and stores graphs in an archive as a chain of blocks. A
 * graph's Save writes its own header and fields, then the blocks of its bases, ending with the
 * base block. Load starts after the graph's own header and has to read the rest in the same order.
 * The graph parameter at the end holds one graph and leaves storage to it.
 */
#include "geometry/ZEL_VGraph.h"

#include "archive/ArchiveText.h"
#include "archive/KR_IOF_Archive.h"

ZEL_VGraph* ZEL_VGraph::CreateByName(const std::string& name)
{
    return CreateDefaultByName(VGraphReaderRegistry(), Utf8ToWide(name));
}

void ZEL_VGraph::SaveBaseBlock(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VGraph", 1);
}

void ZEL_VGraph::LoadBaseBlock(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
}

void ZEL_VGraph_Const::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VGraph_Const", 1);
    SaveBaseBlock(archive);
}

bool ZEL_VGraph_Const::Load(KR_IOF_Archive& archive, int)
{
    LoadBaseBlock(archive);
    return true;
}

// Uses the first segment whose right end is at or past x, so the points must stand in increasing
// x. With (0, 0), (0.5, 1) and (1, 0), x = 0.75 skips the first segment and gives 0.25 / 0.5 x -1
// + 1 = 0.5.
float ZEL_VGraph_Line::Value(float x) const
{
    const std::size_t n = points.size();
    if (n < 2)
        return 1.0f;
    for (std::size_t i = 1; i < n; ++i) {
        const D3DXVECTOR2& a = points[i - 1];
        const D3DXVECTOR2& b = points[i];
        // Written as a negation so that a NaN x fits no segment and ends at the final 1.
        if (!(x <= b.x))
            continue;
        const float run = b.x - a.x;
        // The first two points at one x, with x at or before them: the first point's y (no division by zero).
        if (run == 0.0f)
            return a.y;
        return (x - a.x) / run * (b.y - a.y) + a.y;
    }
    return 1.0f;
}

void ZEL_VGraph_Line::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VGraph_Line", 1);
    SaveLineBlocks(archive);
}

bool ZEL_VGraph_Line::Load(KR_IOF_Archive& archive, int)
{
    LoadLineBlocks(archive);
    return true;
}

void ZEL_VGraph_Line::SaveLineBlocks(KR_IOF_Archive& archive) const
{
    archive->WriteInt(static_cast<int>(points.size()));
    for (const D3DXVECTOR2& p : points) {
        archive->WriteFloat(p.x);
        archive->WriteFloat(p.y);
    }
    SaveBaseBlock(archive);
}

void ZEL_VGraph_Line::LoadLineBlocks(KR_IOF_Archive& archive)
{
    points.clear();
    const int count = archive.ReadCount(2 * sizeof(float));
    points.resize(static_cast<std::size_t>(count), D3DXVECTOR2(0.0f, 0.0f));
    for (D3DXVECTOR2& p : points) {
        archive->ReadFloat(p.x);
        archive->ReadFloat(p.y);
    }
    LoadBaseBlock(archive);
}

ZEL_VGraph_QBezier::ZEL_VGraph_QBezier()
{
    for (D3DXVECTOR2& p : controlPoints)
        p = D3DXVECTOR2(0.0f, 0.0f);
}

void ZEL_VGraph_QBezier::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VGraph_QBezier", 1);
    for (const D3DXVECTOR2& p : controlPoints) {
        archive->WriteFloat(p.x);
        archive->WriteFloat(p.y);
    }
    // The line part needs its header written here because SaveLineBlocks writes none; Load
    // consumes it with ReadBaseBlockHeader before the points.
    archive.WriteBlockHeader(L"ZEL_VGraph_Line", 1);
    SaveLineBlocks(archive);
}

bool ZEL_VGraph_QBezier::Load(KR_IOF_Archive& archive, int)
{
    for (D3DXVECTOR2& p : controlPoints) {
        archive->ReadFloat(p.x);
        archive->ReadFloat(p.y);
    }
    archive.ReadBaseBlockHeader();
    LoadLineBlocks(archive);
    return true;
}

ZEL_CustomGraph::ZEL_CustomGraph()
{
    SetValue(KR_SafePtr<ZEL_VGraph>(ZEL_VGraph::CreateByName("ZEL_VGraph_Const")), nullptr);
}

void ZEL_CustomGraph::Load(KR_IOF_Archive& archive)
{
    if (ZEL_VGraph* graph = archive.ReadVGraph())
        SetValue(KR_SafePtr<ZEL_VGraph>(graph), nullptr);
}

void ZEL_CustomGraph::Save(KR_IOF_Archive& archive) const
{
    if (value) {
        value->Save(archive);
        return;
    }
    // The constant graph gives 1, the same value that an empty parameter returns.
    ZEL_VGraph_Const().Save(archive);
}
