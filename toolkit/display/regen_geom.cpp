// Corner angles, mitre points and edge crossings of wide pieces, for the polyline code and the
// linetype walk alike: both join wide pieces at corners and must find the same corner points.
#include "toolkit/display/regen_geom.h"

#include <cmath>

bool line_intersect(const double p0[3], const double p1[3], const double q0[3],
                    const double q1[3], double out[3]) {
  double d[2] = {p1[0] - p0[0], p1[1] - p0[1]}, e[2] = {q1[0] - q0[0], q1[1] - q0[1]};
  double cross = d[1] * e[0] - d[0] * e[1];
  double t;
  if (std::fabs(cross) > 1e-6 * std::fabs(d[1] * e[1] + d[0] * e[0])) {
    t = ((q0[1] - p0[1]) * e[0] - (q0[0] - p0[0]) * e[1]) / cross;
  } else {
    auto same = [](const double* a, const double* b) {
      for (int i = 0; i < 2; ++i)
        if (std::fabs(a[i] - b[i]) > (std::fabs(a[i]) + std::fabs(b[i])) * 1e-7 + 1e-8)
          return false;
      return true;
    };
    if (same(p0, q0) || same(p0, q1))
      t = 0;
    else if (same(p1, q0) || same(p1, q1))
      t = 1;
    else
      return false;
  }
  // The point lies on p0-p1, z included: a side line that climbs meets the other line at the
  // height it has there, not at the height of its end.
  out[0] = p0[0] + t * d[0];
  out[1] = p0[1] + t * d[1];
  out[2] = p0[2] + t * (p1[2] - p0[2]);
  return std::isfinite(out[0]) && std::isfinite(out[1]);
}

bool segment_intersect(const double p0[3], const double p1[3], const double q0[3],
                       const double q1[3]) {
  double d[2] = {p1[0] - p0[0], p1[1] - p0[1]}, e[2] = {q1[0] - q0[0], q1[1] - q0[1]};
  double cross = d[1] * e[0] - d[0] * e[1];
  if (cross == 0) return false;
  double t = ((q0[1] - p0[1]) * e[0] - (q0[0] - p0[0]) * e[1]) / cross;
  double u = ((q0[1] - p0[1]) * d[0] - (q0[0] - p0[0]) * d[1]) / cross;
  const double lo = -1e-12, hi = 1.000000000001;
  return t >= lo && t <= hi && u >= lo && u <= hi;
}

double regen_angle_at(const double a[3], const double b[3], const double c[3]) {
  double u[2] = {a[0] - b[0], a[1] - b[1]}, w[2] = {c[0] - b[0], c[1] - b[1]};
  double lu = std::hypot(u[0], u[1]), lw = std::hypot(w[0], w[1]);
  if (lu == 0 || lw == 0) return 3.14159265358979323846;
  double cs = (u[0] * w[0] + u[1] * w[1]) / (lu * lw);
  return std::acos(std::fmax(-1.0, std::fmin(1.0, cs)));
}

void regen_box_add(double box[6], double x, double y, double z, double pad) {
  box[0] = std::fmin(box[0], x - pad);
  box[1] = std::fmin(box[1], y - pad);
  box[2] = std::fmin(box[2], z);
  box[3] = std::fmax(box[3], x + pad);
  box[4] = std::fmax(box[4], y + pad);
  box[5] = std::fmax(box[5], z);
}
