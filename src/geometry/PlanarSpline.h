#pragma once
// A smooth planar curve through knots, as two cubic splines over the knot index.
#include "geometry/CubicSpline1D.h"

#include <d3dx9math.h>

#include <vector>

// A smooth curve in the XY plane through knots taken at t = 0, 1, 2, ...: x and y as cubic splines over t.
class PlanarSpline {
public:
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> ts;

    void AddKnot(double x, double y);
    // Builds both splines from the knots (three or more).
    void Solve();
    // Point at u in [0, 1] between the first and the last knot.
    D3DXVECTOR3 PointAt(float u) const;
    // Appends points at a hundredth of the knot range apart (100 or 101 of them).
    void FillPolyline(std::vector<D3DXVECTOR3>& points) const;

private:
    CubicSpline1D splineX_;
    CubicSpline1D splineY_;
};
