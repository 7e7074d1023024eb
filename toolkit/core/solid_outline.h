// The outline of a REGION, 3DSOLID or BODY entity as one point list: the polylines the SAT reader
// draws of its SAT text, joined end to end where they meet. Used where an entity serves as a
// viewport's clipping boundary. And the one road from a solid's stored SAT text to the SAT reader,
// which display generation takes too.
#pragma once

#include <cstdint>

#include "sat/RenderOutput.h"

struct TkBlob;
struct TkEntityData;

// Hands the SAT text stored in the blob to the SAT reader, which draws its polylines through the
// caller's begin, vertex and end with the caller's ctx (its read is the blob's, four rulings a
// cylinder or cone face). 0 when the blob cannot be opened.
int16_t tk_sat_draw(TkBlob* sat, int32_t points_per_span, const RenderOutput& polylines);

// What the SAT reader makes of a solid's stored text, told from its header alone (the reader's
// versions are those it knows records of): the text is read, it names a version the reader does
// not read, or it is no SAT text it can read (empty, cut short, or not text).
enum TkSatHeader : int16_t {
  TK_SAT_READ = 0,
  TK_SAT_VERSION_NOT_READ = 1,
  TK_SAT_UNREADABLE = 2,
};
// The header's verdict on the stored text, with the version it names (0 when none) in version.
TkSatHeader tk_sat_header(TkBlob* sat, int32_t* version);

// Writes the outline's points (x, y, z doubles) to an open blob. 0 when the entity has no SAT
// text or a point cannot be written; a text that draws nothing writes nothing.
int16_t tk_solid_outline(const TkEntityData* data, TkBlob* out, int32_t points_per_span);
