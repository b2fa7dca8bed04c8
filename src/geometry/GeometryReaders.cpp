/*
 * Enters the concrete shape, graph and figure classes into the reader registry of their family,
 * each under a wide-string name.
 */
#include "geometry/GeometryReaders.h"

#include "archive/IOF_Readers.h"
#include "geometry/ZEL_VFigure.h"
#include "geometry/ZEL_VGeom2D.h"
#include "geometry/ZEL_VGraph.h"

// Each family in the order of kClassRegistrations.
void RegisterGeometryReaders()
{
    // Held by reference, so the entries go into the family's own registry and not into a local
    // copy.
    FamilyRegistry<ZEL_VGeom2D>& shapes = VGeom2DReaderRegistry();
    RegisterFamilyClass<ZEL_VGeom2D_BSpline>(shapes, L"ZEL_VGeom2D_BSpline");
    RegisterFamilyClass<ZEL_VGeom2D_CubicSpline>(shapes, L"ZEL_VGeom2D_CubicSpline");
    RegisterFamilyClass<ZEL_VGeom2D_Polyline>(shapes, L"ZEL_VGeom2D_Polyline");
    RegisterFamilyClass<ZEL_VGeom2D_Rect>(shapes, L"ZEL_VGeom2D_Rect");

    // The class and its string are separate arguments that the compiler does not compare, so a new
    // line needs both changed, and it must go to the registry of its own family.
    FamilyRegistry<ZEL_VGraph>& graphs = VGraphReaderRegistry();
    RegisterFamilyClass<ZEL_VGraph_Const>(graphs, L"ZEL_VGraph_Const");
    RegisterFamilyClass<ZEL_VGraph_Line>(graphs, L"ZEL_VGraph_Line");
    RegisterFamilyClass<ZEL_VGraph_QBezier>(graphs, L"ZEL_VGraph_QBezier");

    FamilyRegistry<ZEL_VFigure>& figures = VFigureReaderRegistry();
    RegisterFamilyClass<ZEL_VFigure_BSpline>(figures, L"ZEL_VFigure_BSpline");
    RegisterFamilyClass<ZEL_VFigure_Rect>(figures, L"ZEL_VFigure_Rect");
    RegisterFamilyClass<ZEL_VFigure_Sector>(figures, L"ZEL_VFigure_Sector");
}
