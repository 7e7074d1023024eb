// The plane geometry the wide pieces of polylines and of linetype dashes share: how sharply a
// run turns at a corner, where two side lines meet at its mitre, and whether two edges cross;
// and the box (xmin, ymin, zmin, xmax, ymax, zmax) the measures of blocks and hatches widen.
// Internal to display generation.
#pragma once

// Where the lines through p0-p1 and q0-q1 meet, as p0 + t (p1 - p0) in all three coordinates,
// t found in the plane; lines parallel in the plane meet only at an end they share (t 0 or 1).
// False when they do not meet or the point is not finite.
bool line_intersect(const double p0[3], const double p1[3], const double q0[3],
                    const double q1[3], double out[3]);
// Whether the segments p0-p1 and q0-q1 cross in the plane, ends included (with a margin of
// 1e-12 of their lengths); parallel segments never do.
bool segment_intersect(const double p0[3], const double p1[3], const double q0[3],
                       const double q1[3]);
// The angle at b between the directions to a and to c in the plane, 0 to pi (pi straight on; pi
// also when a or c lies on b).
double regen_angle_at(const double a[3], const double b[3], const double c[3]);
// Widens the box by the point (x, y, z), and by pad about it in the plane.
void regen_box_add(double box[6], double x, double y, double z, double pad = 0);
