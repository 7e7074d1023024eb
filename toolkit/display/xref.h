// Drawing external references: the queue of referenced drawings that a pass meets and the walk
// that draws the host's list and then every queued reference through the host's viewports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/core/list.h"
#include "toolkit/core/state.h"

#include "toolkit/display/regen.h"

enum : TkError {
  TK_ERR_DRAW_TEMPS = 273,
};

// One queued external reference: what the pass knew where it met the insertion. A byte copy
// in the host's queue; the chain blob and the filter entries belong to the record and go with
// whoever takes it from the queue.
struct TkXrefRecord {
  char path[TK_PATH_MAX];  // as located
  double transform[16];
  int16_t colour;
  int16_t lineweight;
  // The linetype that by-block entities of the referenced drawing take: the insertion's.
  uint8_t has_linetype;
  TkLinetypeRecord linetype;
  int16_t xref_depth;
  uint64_t mask;
  // The paths of the drawings on the way from the host, each with its zero, this one last.
  TkBlob* chain;
  // The spatial filters in force where the reference was met (top of the stack first), and the
  // outermost reference insertion it is seen through, whose own filter the referenced drawing
  // builds against its base point.
  TkFilterNode* filters;
  TkDrawing* outer_drawing;  // borrowed
  TkHandle outer_handle;
  // The reference block's name, and the layer of the insertion that the referenced drawing's
  // first layer takes: colour, lineweight, plot style and linetype (held by linetype_drawing).
  char block_name[TK_NAME_SIZE];
  int16_t layer_colour;
  int16_t layer_lineweight;
  TkHandle layer_plot_style;
  TkHandle layer_linetype;
  TkDrawing* linetype_drawing;  // borrowed
};

// Takes the first record of the queue into out and frees its place; 0 for a null or empty queue.
int16_t tk_xref_queue_pop(TkList* queue, TkXrefRecord* out);
// Frees what a record owns: its chain blob and its filter entries.
void tk_xref_record_free(TkXrefRecord* record);

// Queues the reference of an insertion of an external-reference block whose BLOCK names
// block_path: the extension is added, the application may locate it (slot 9); a file that does
// not exist sets error 20 and goes to slot 7; a path already on the chain is not queued.
void regen_queue_xref(TkDrawing* drawing, const char* block_path, const char* block_name,
                      const TkLayerRecord& layer, const double transform[16], int16_t colour,
                      const TkLinetypeRecord* linetype, int16_t lineweight, int16_t xref_depth,
                      uint64_t mask, const std::vector<std::string>& chain);
// The drawing that holds the linetype of a layer of the drawing being drawn: the host for a
// reference drawing's layer that took a host linetype, else the drawing itself.
TkDrawing* regen_layer_linetype_drawing(TkDrawing* drawing, const TkHandle& layer);
// Before a reference drawing is drawn, when the host keeps reference layer settings (VISRETAIN):
// each host layer named "<reference name>|<layer>" lends its colour, frozen flag, lineweight,
// plot style and (when it is the host's own) linetype to the reference's layer of that name.
int16_t regen_sync_xref_layers(TkDrawing* drawing);
// The LAYER records of the drawing, in list order, saved into a new blob / written back from it
// (which is freed and cleared). 1 when done.
int16_t tk_save_layers(TkDrawing* drawing, TkBlob** out);
int16_t tk_restore_layers(TkDrawing* drawing, TkBlob** blob);
// Draws the list of the host and then every reference the pass queued. 1 when drawn; 0 when its
// work records or the queue cannot be allocated (error 273 for the scratch record).
int16_t tk_draw_xrefs(TkDrawing* host, TkList* list);
