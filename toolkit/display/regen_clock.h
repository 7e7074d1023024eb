// The processor time a pass on the screen may take. The work a pass counts is kept near what
// its shapes cost, but a file can always find a shape the count misjudges (lines as long as the
// view, cells all at one place, copies nested in a square): past its time a pass ends as too
// complex at its view, with the notice, whatever it counted. The time grows with what the
// drawing holds, so that a large drawing, whose passes are long because it is large, is never
// cut by it, and a small file cannot hold the program for longer than a moment. The entities of
// model and paper space count as the pass reads them: a pass that reads a few of many slowly
// (each an insertion of a heavy block) is past its time as soon as any small file's would be,
// while one that reads them at an ordinary drawing's pace never falls behind.
#pragma once

#include <cstdint>

struct TkDrawing;

// Processor seconds any pass in a window of TK_PASS_VIEW_PIXELS may take (in proportion in a
// larger one, up to TK_PASS_MOST_WINDOWS times), and what each entity adds to that: each of every
// block's definition (once) from the start, each of model and paper space once the pass has read
// it (a replay, as if it had read them all).
constexpr double TK_PASS_SECONDS = 0.5;
constexpr double TK_PASS_VIEW_PIXELS = 1280.0 * 1024.0;
constexpr double TK_PASS_MOST_WINDOWS = 16;
constexpr double TK_PASS_SECONDS_PER_ENTITY = 10e-6;

// The start of a pass of the drawing: its clock starts, its time is set.
void regen_clock_start(TkDrawing* drawing);
// Read at every count of work (each a poll's hundred units at most, or one fill or array handed
// over whole; the application's clock is to be cheap to read): the pass ends as too complex once
// it is past its time, or, where its extents are still to be found, goes on only to find them,
// within a quarter of its time again (and the time of the entities it reads meanwhile).
void regen_clock_check();
// The same for a pass that replays the display lists, at each of its polls and after each fill
// it hands over: a device can pay far more for what the lists hold than the pass that recorded
// them did (fills, long lines). The replay ends, and the pass is told as too complex, once it is
// past its time.
void regen_clock_replay_check();
// A drawing a pass opened on its way (an external reference), in `seconds` of processor time:
// the load is not the pass's drawing, and what the drawing holds adds to the pass's time.
void regen_clock_opened(TkDrawing* opened, double seconds);
// The processor time the drawing's pass on its device may take once it has read every entity
// (seconds), its external references' entities counted with its own.
double regen_pass_seconds(TkDrawing* drawing);
