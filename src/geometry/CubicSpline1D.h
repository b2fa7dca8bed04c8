#pragma once
// A one-dimensional cubic spline: its coefficients per knot and its value between knots.
#include <vector>

// Natural-start cubic spline of y over x: value, first, second and third derivative coefficients per knot.
class CubicSpline1D {
public:
    struct Row {
        double a = 0.0; // value at the knot
        double b = 0.0;
        double c = 0.0;
        double d = 0.0;
        double x = 0.0; // knot position
    };

    // Builds through n >= 3 knots with increasing x; fewer knots leave the spline empty.
    void Build(const double* x, const double* y, int n);
    // Value at t; the end rows extrapolate outside the knots; NaN for an empty spline.
    double Evaluate(double t) const;

    const std::vector<Row>& Rows() const { return rows_; }

private:
    std::vector<Row> rows_;
};
