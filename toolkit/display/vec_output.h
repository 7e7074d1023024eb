// Vector output and display lists: the layer between the regeneration routines
// and the application's device callbacks. While a drawing records, regeneration
// draws into a fixed integer space whose longer side is 32,000 units; every
// primitive goes into one of 85 byte lists arranged as a quadtree over that
// space and, mapped to the device, to the application. A later view that stays
// inside the recorded space and resolution is redrawn by replaying the lists
// whose nodes meet it, without reading the drawing again. Not for: deciding
// what is drawn (regen_*), the application's drawing (its device slots).
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"

enum : int {
  TK_VEC_CELLS = 64,
  TK_VEC_NODES = 85,
  TK_VEC_ROOT = 84,
  TK_VEC_SPACE = 32000,
};

// Display-list record bytes. An attribute record's low bits say what follows it: 1 a colour
// byte, 2 a lineweight of two bytes. A move or line with neither X nor Y stays where it is.
enum : uint8_t {
  TK_VEC_ATTR = 0x80,
  TK_VEC_FILL = 0x40,
  TK_VEC_EXT = 0x20,
  TK_VEC_MOVE = 0x01,
  TK_VEC_LINE = 0x02,
  TK_VEC_ABS = 0x04,
  TK_VEC_X = 0x08,
  TK_VEC_Y = 0x10,
};

// Extended record sub-types.
enum : uint8_t {
  TK_VEC_EXT_PIXELS = 0,
  TK_VEC_EXT_PICTURE = 1,
  TK_VEC_EXT_IMAGE_QUAD = 2,
};

struct TkVecChunk;
struct TkVecSlab;
struct TkVecNode {
  TkVecChunk* first;  // owned
  TkVecChunk* last;
  uint32_t size;  // bytes written
  int16_t last_x, last_y;
  int16_t last_colour, last_lineweight;
  // Where the replay of what is written so far leaves its pen (a point written outside a fill
  // outline, once pen_set) and whether it is inside a fill outline.
  int16_t pen_x, pen_y;
  uint8_t pen_set, in_fill;
};

struct TkVecOutput {
  int32_t device_rect[4];  // left, top, right, bottom as the application gave them
  int32_t device_width, device_height;
  int16_t recorded_width, recorded_height;
  int32_t recorded_rect[4];  // the same orientation as the device rectangle
  TkViewDesc recorded_view;
  double transform[16];  // world to recorded units
  // The current view in recorded units: its lower-left (a) and upper-right (b)
  // corners in the world's sense; the device rectangle's left and top edges
  // show a.
  int32_t ax, ay, bx, by;
  double unit_size;
  int16_t colour, lineweight;
  int32_t device_pen[2];
  int16_t pen[2];  // recorded units
  int32_t last_device[2];
  uint8_t inside_fill;
  uint8_t failed;  // a list could not grow: the recording is incomplete
  uint8_t extents_pass;  // the application's passes draw nothing until it says otherwise
  uint8_t watching;      // this pass gives its recording up once it reaches beyond the space
  uint8_t overran;       // the last complete pass gave its recording up so
  // What was drawn as a dot or an outline for being under a pixel or two at the recording's
  // device stays so only up to this many device units per world unit: a view that magnifies
  // more is drawn again. (The largest value when nothing was so drawn.)
  double summary_scale;
  // A paint that draws again only part of the device (what a scroll uncovered): segments and
  // chunks of the lists wholly outside this rectangle (xmin, ymin, xmax, ymax) are not handed to
  // the application, which keeps its pixels there. Clipping stays against the whole device, so
  // what is handed over is cut where a full paint cuts it.
  uint8_t culling;
  int32_t cull[4];
  // The application draws nothing for a line of no length that goes on from the end of the
  // line it was last handed (it may for one that begins a stroke): a replay hands none over.
  uint8_t dots_unseen;
  // A drawing pass last handed the application a line ending at last_device, and nothing
  // since: a line of no length going on from there is left out, as a replay leaves it out.
  uint8_t line_ended;
  int64_t bytes_to_replay;
  uint64_t segments;  // line segments and fill edges recorded since the recording began
  uint64_t list_bytes;  // held by the lists' chunks since the recording began
  TkVecNode nodes[TK_VEC_NODES];
  // Where the nodes' chunks come from: slabs of growing size (owned), freed all together with
  // the lists, and the chunks of the newest not handed out yet.
  TkVecSlab* slabs;
  // Slabs of lists let go, kept until the recording pass under way ends for it to fill again
  // (owned).
  TkVecSlab* spare;
  TkVecChunk* slab_next;
  uint32_t slab_left;
  uint32_t slab_count;
  // The order the lists were written in: each run of records written to one node before the
  // recorder went on to another, as its node (the top 7 bits) and its bytes (the rest), in the
  // order the pass drew them (mem_alloc'd, owned). A replay hands the visible nodes' runs over in
  // this order, so that what the drawing draws later comes out over what it drew before, whatever
  // nodes the two went into.
  uint32_t* runs;
  uint32_t run_count, run_capacity;
  uint8_t run_node;   // the node the open run is written to; TK_VEC_NODES when none is open
  uint32_t run_from;  // that node's size where the open run began
  // What the recorder is handed goes to the device alone, the lists having taken it already (see
  // vec_device_only).
  uint8_t device_only;
  // The pixel kind of the image whose rows are being handed over: a long image comes in several
  // pixel records, only the first of which begins the image and says its kind, and the records
  // after it are read by that kind, while recording as in a replay.
  int32_t pixel_mode;
};

// Device units per recorded unit while recording (the regeneration routines
// scale their resolution by it); 1.0 otherwise.
extern double vec_unit_size;

void vec_init_code_table(uint8_t* table);
// The smallest node holding both cells (0 to 63).
uint8_t vec_node_of(int cell_a, int cell_b);
int vec_cell(int32_t x, int32_t y);
// Node codes (64 to 84) of two nodes: their lowest common node.
uint8_t vec_common_node(uint8_t a, uint8_t b);

// The recorder of the drawing's display state, made on first use; null when
// memory failed.
TkVecOutput* vec_output_of(TkDrawing* drawing);
void vec_set_device_rect(TkDrawing* drawing, const int32_t device_rect[4], int32_t recorded_out[4]);
void vec_set_view(TkDrawing* drawing, const TkViewDesc* view);
void vec_set_device_extents(TkDrawing* drawing, const TkViewDesc* view);
void view_pan(TkViewDesc* view, double dx, double dy);
int16_t vec_view_needs_regen(TkDrawing* drawing, const TkViewDesc* view);
// The display state's view hook: serves the view from the lists or sets it up
// for recording.
int16_t vec_display_set_view(TkDrawing* drawing, const TkViewDesc* view, const int32_t rect[4]);

// Passes that draw nothing, made to find what a drawing covers over a window that may miss it
// (on: their lines are recorded but not handed to the application), or passes that draw (off). Such a pass that finds the extents while it records gives
// the recording up, with all further output, as soon as what it has drawn reaches beyond the
// recorded space: its lists could then not serve the view of those extents, and the rest of
// the pass only widens the extents. The extents come out as a recording pass finds them.
void vec_set_extents_pass(TkDrawing* drawing, uint8_t on);
// While a pass records: something of `extent` device units was drawn as its summary (a dot, an
// outline), which holds while it stays under `limit` device units; the lists then serve no view
// that would show it larger.
void vec_note_summary(double extent, double limit);
// While a pass records that draws nothing (the application's extents pass): true, and its lists
// are given up as unlike a paint's, for something it leaves out that a paint draws at its own
// scale (an image's pixels, which a pass at the recording's fine device would keep by the
// million). False otherwise.
bool vec_leave_out_of_lists();
// True while the pass under way has given its recording up: nothing it draws is kept or handed
// over, and what it draws counts only where it widens the extents.
bool vec_output_quiet();
// Hushes the device: what is drawn from now on reaches no device and no recording. The drawing
// slots that were installed stay installed (as no-ops), so that regeneration takes the same roads
// and finds the same extents; the caller that hushes for a while puts the slots back itself.
void vec_silence_output();
// In a pass that finds the extents while it records: ends its recording and all further
// output, so that the rest of the pass only widens the extents (what it recorded stands as a
// pass ended by its bound leaves it); true then. False in any other pass.
bool vec_measure_rest();
// 1 when the last pass ran to its end and gave its recording up that way (no lists stand).
uint8_t vec_recording_overran(const TkDrawing* drawing);

// Sets the rectangle above for the passes that follow (null: the whole device again).
void vec_set_cull_rect(TkDrawing* drawing, const int32_t rect[4]);
// Whether the callbacks' lines go to the recorder: such lines may be handed over in batches, through
// vec_record_lines.
bool vec_records_lines(const TkDisplayCallbacks* cb);
// Lines handed to the recorder in batches where they may be, and a glyph's paths sent together
// (on, as the program draws), or each line through the line callback and each path on its own
// (off): the lists, the device's lines and the extents are the same.
extern uint8_t vec_lines_in_batches;
// Lines from the pen through each of the points (x, y pairs) in turn, as the recorder's line
// callback takes them one by one.
void vec_record_lines(const int32_t* points, int32_t count, TkUserData user);
// Where the recorder hands the recorded point (x, y) to the device, when the callbacks' lines go
// to the recorder of a pass that draws; false otherwise (lines are then in the device's units).
bool vec_device_point(const TkDisplayCallbacks* cb, int32_t x, int32_t y, int32_t out[2]);
// What vec_device_point makes of each of count recorded units from `from` on along one axis (0
// across, 1 up), into out: as many points mapped at the cost of a few.
bool vec_device_run(const TkDisplayCallbacks* cb, int axis, int32_t from, int32_t count, int32_t* out);
// The units of such a run whose pixel is the next one on from the pixel of the unit before, into
// edges, and the way the pixels run (1 or -1): how many, or -1 where there are more than `most`
// or they are not told (units a pixel or more apart, or a run mapped point by point).
int vec_device_edges(const TkDisplayCallbacks* cb, int axis, int32_t from, int32_t count, int32_t* edges,
                     int most, int* way);
// What one cell of a gathered array draws (regen_stamp_gather.h), handed to the lists alone, as
// the exact road's cell would be recorded: while a pass records, vec_lists_only_begin (false, and
// nothing to do, when the callbacks are not the recorder's) and vec_lists_only_end about the
// cell's look, lines and fills in recorded units. The device is handed nothing, and the pen and
// look its output goes on from stay as they were. The gather then hands the device its own choice
// of the cells' lines (vec_device_only): the lists hold every line a closer view shows apart.
bool vec_lists_only_begin();
void vec_lists_only_end();
void vec_lists_colour(int16_t colour);
void vec_lists_lineweight(int16_t lineweight);
// Lines from (x, y) through each of count points in turn (x, y pairs).
void vec_lists_lines(int32_t x, int32_t y, const int32_t* points, int32_t count);
void vec_lists_fill(const int32_t* points, int32_t count);
void vec_lists_loops(const int32_t* points, const int32_t* counts, int32_t loops, TkUserData user);
// While on, what the recorder is handed goes to the device alone (what the lists took already
// through vec_lists_line and its kin).
void vec_device_only(bool on);
// Sets dots_unseen above for the passes that follow.
void vec_set_dots_unseen(TkDrawing* drawing, uint8_t on);

void vec_install_default_output(TkDrawing* drawing);
void vec_install_direct_output(TkDrawing* drawing);
void vec_begin_recording(TkDrawing* drawing);
void vec_reset_segments(TkDrawing* drawing);
void vec_free_display_lists(TkDrawing* drawing);
void vec_discard_display_lists(TkDrawing* drawing);
// As vec_discard_display_lists, at the start of a recording pass: the lists' memory stays for the
// pass to fill again.
void vec_discard_display_lists_to_record(TkDrawing* drawing);
// At the end of a recording pass: an incomplete recording goes, and so does the memory of the
// lists discarded before it that it did not fill again.
void vec_close_display_lists(TkDrawing* drawing);
// Redraws the current view from the lists; 1, 0 when memory failed.
int16_t vec_replay(TkDrawing* drawing);
// Within a replay, while the application fills loops it was handed (in bands of its own): its
// rows done of all, reported as the replay's progress over the bytes the fill was recorded in.
// Nothing outside such a fill.
void vec_replay_progress_tell(uint64_t done, uint64_t total);
// Bytes the lists hold, and the nodes the current view replays (a mask per
// node).
uint64_t vec_list_bytes(const TkDrawing* drawing);
// The line segments and fill edges the lists hold (0 without lists).
uint64_t vec_list_segments(const TkDrawing* drawing);
void vec_visible_nodes(const TkVecOutput* out, uint8_t visible[TK_VEC_NODES]);

// Recording the pixel and image records (the image routines call these through
// slots 16/18).
void vec_record_pixels(const uint8_t* record, int32_t length, TkUserData user);
// The recorders of slots 17 and 18: the record goes into the root list and, mapped to the
// device, to slot 26 or 27.
void vec_record_image_rect(const TkPictureRect* record, TkUserData user);
void vec_record_image_quad(const TkImageRecord* record, TkUserData user);

// Integer Sutherland-Hodgman clipping of a polygon to a rectangle (xmin, ymin,
// xmax, ymax); The number of points left in out, 0 when fewer than 3.
int32_t vec_clip_fill_polygon(int32_t n, const int32_t* points, const int32_t rect[4],
                              std::vector<int32_t>* out);
