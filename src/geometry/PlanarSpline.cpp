/*
 * Treats x and y as two independent cubic splines over the knot index, which lets the curve turn
 * back on itself in x. Knots are added first, then solved, then evaluated; a knot added later has
 * no effect on the splines until they are solved again.
 */
#include "geometry/PlanarSpline.h"

void PlanarSpline::AddKnot(double x, double y)
{
    // Taken before the pushes, so the first knot gets 0 and the three lists stay equally long.
    ts.push_back(static_cast<double>(xs.size()));
    xs.push_back(x);
    ys.push_back(y);
}

void PlanarSpline::Solve()
{
    const int n = static_cast<int>(ts.size());
    splineX_.Build(ts.data(), xs.data(), n);
    splineY_.Build(ts.data(), ys.data(), n);
}

D3DXVECTOR3 PlanarSpline::PointAt(float u) const
{
    if (ts.empty())
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const float first = static_cast<float>(ts.front());
    // With five knots, u = 0.5 gives t = 2, the middle knot.
    const float t = (static_cast<float>(ts.back()) - first) * u + first;
    return D3DXVECTOR3(static_cast<float>(splineX_.Evaluate(t)), static_cast<float>(splineY_.Evaluate(t)), 0.0f);
}

void PlanarSpline::FillPolyline(std::vector<D3DXVECTOR3>& points) const
{
    if (ts.empty())
        return;
    const double first = ts.front();
    const double last = ts.back();
    const double step = (last - first) / 100.0;
    // A single knot gives a step of 0, with which the loop below would never end.
    if (!(step > 0.0)) {
        points.push_back(D3DXVECTOR3(static_cast<float>(xs.front()), static_cast<float>(ys.front()), 0.0f));
        return;
    }
    for (double t = first; t <= last; t += step)
        points.push_back(D3DXVECTOR3(static_cast<float>(splineX_.Evaluate(t)),
                                     static_cast<float>(splineY_.Evaluate(t)), 0.0f));
}
