/*
 * Fits a cubic spline through knots and evaluates it. Build solves for the second derivatives c
 * with a forward and a backward sweep, then stores in row k the cubic between knots k - 1 and k,
 * expanded about knot k.
 */
#include "geometry/CubicSpline1D.h"

#include <limits>

// Needs strictly increasing x, as the gaps are divisors. Fewer than three knots leave no rows, and
// Evaluate then answers NaN.
void CubicSpline1D::Build(const double* x, const double* y, int n)
{
    rows_.clear();
    if (n < 3)
        return;
    rows_.resize(n);
    for (int k = 0; k < n; ++k) {
        rows_[k].a = y[k];
        rows_[k].x = x[k];
    }
    rows_[0].c = 0.0;

    std::vector<double> alpha(n, 0.0);
    std::vector<double> beta(n, 0.0);
    double h0 = 0.0, C = 0.0, F = 0.0;
    for (int k = 1; k <= n - 2; ++k) {
        h0 = x[k] - x[k - 1];
        const double h1 = x[k + 1] - x[k];
        C = 2.0 * (h0 + h1);
        F = 6.0 * ((y[k + 1] - y[k]) / h1 - (y[k] - y[k - 1]) / h0);
        const double z = h0 * alpha[k - 1] + C;
        alpha[k] = -h1 / z;
        beta[k] = (F - h0 * beta[k - 1]) / z;
    }
    // Only the first knot's second derivative is forced to 0.
    rows_[n - 1].c = (F - h0 * beta[n - 2]) / (C + h0 * alpha[n - 2]);
    for (int k = n - 2; k >= 1; --k)
        rows_[k].c = alpha[k] * rows_[k + 1].c + beta[k];
    for (int k = n - 1; k >= 1; --k) {
        const double h = x[k] - x[k - 1];
        rows_[k].d = (rows_[k].c - rows_[k - 1].c) / h;
        rows_[k].b = h * (2.0 * rows_[k].c + rows_[k - 1].c) / 6.0 + (y[k] - y[k - 1]) / h;
    }
}

double CubicSpline1D::Evaluate(double t) const
{
    const int n = static_cast<int>(rows_.size());
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN();
    int row;
    // Row 0 holds no cubic, so values before the first knot extend row 1.
    if (t <= rows_[0].x) {
        row = 1;
    } else if (t >= rows_[n - 1].x) {
        row = n - 1;
    } else {
        // Keeps t above knot i and at most at knot j: for knots 0, 1, 2, 3 and t = 1.5 it ends on
        // row 2 with dt = -0.5.
        int i = 0, j = n - 1;
        while (i + 1 < j) {
            const int k = i + (j - i) / 2;
            if (t <= rows_[k].x)
                j = k;
            else
                i = k;
        }
        row = j;
    }
    const Row& r = rows_[row];
    const double dt = t - r.x;
    return r.a + (r.b + (r.c / 2.0 + r.d * dt / 6.0) * dt) * dt;
}
