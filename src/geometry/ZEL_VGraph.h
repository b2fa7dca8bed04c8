#pragma once
// Value graphs y(x) that shape a value over a particle's life or along a line. Owners hold their graph in a
// ZEL_CustomGraph.

#include "archive/KR_IOF_Item.h"
#include "archive/KR_SafePtr.h"
#include "params/MediaParamT.h"

#include <d3dx9math.h>

#include <string>
#include <vector>

class KR_IOF_Archive;

class ZEL_VGraph : public KR_IOF_Item {
public:
    ZEL_VGraph() = default;
    ZEL_VGraph(const ZEL_VGraph&) = delete;
    ZEL_VGraph& operator=(const ZEL_VGraph&) = delete;

    virtual const char* GetClassName() const = 0;
    // The graph's value; the engines ask for x in [0, 1].
    virtual float Value(float x) const = 0;

    // A new default graph of the class registered under the name, or null.
    static ZEL_VGraph* CreateByName(const std::string& name);

protected:
    // The block that ends every graph record: tag "ZEL_VGraph", version 1, no fields.
    static void SaveBaseBlock(KR_IOF_Archive& archive);
    static void LoadBaseBlock(KR_IOF_Archive& archive);
};

// The constant 1.
class ZEL_VGraph_Const : public ZEL_VGraph {
public:
    const char* GetClassName() const override { return "ZEL_VGraph_Const"; }
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    float Value(float) const override { return 1.0f; }
};

// Straight segments through points in increasing x. Fewer than two points, or x past the last point, give 1;
// before the first point the first segment extrapolates.
class ZEL_VGraph_Line : public ZEL_VGraph {
public:
    const char* GetClassName() const override { return "ZEL_VGraph_Line"; }
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    float Value(float x) const override;
    virtual void SetPoints(const std::vector<D3DXVECTOR2>& newPoints) { points = newPoints; }

    std::vector<D3DXVECTOR2> points;

protected:
    // The line block (the points), then the base block.
    void SaveLineBlocks(KR_IOF_Archive& archive) const;
    void LoadLineBlocks(KR_IOF_Archive& archive);
};

// A quadratic Bezier graph as designed: its control points are kept with it, and its values come from the
// points that it was sampled into.
class ZEL_VGraph_QBezier : public ZEL_VGraph_Line {
public:
    ZEL_VGraph_QBezier();

    const char* GetClassName() const override { return "ZEL_VGraph_QBezier"; }
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    D3DXVECTOR2 controlPoints[3];
};

// The graph parameter: starts as the constant graph; undo snapshots share the graph.
class ZEL_CustomGraph : public MediaParamT<KR_SafePtr<ZEL_VGraph>> {
public:
    ZEL_CustomGraph();
    using MediaParamT<KR_SafePtr<ZEL_VGraph>>::operator=;

    // The graph's value, 1 without a graph.
    float Value(float x) const { return value ? value->Value(x) : 1.0f; }

    // A graph member of the archive becomes the value through the setter; a missing one keeps the graph.
    void Load(KR_IOF_Archive& archive);
    // The graph's record (an empty value as the constant graph).
    void Save(KR_IOF_Archive& archive) const;
};
