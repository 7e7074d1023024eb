// Dictionary entry index: finds a dictionary's entry by its name in a few steps instead of a
// walk of its entries blob (each entry 520 bytes). A file sets how many entries a dictionary
// holds and how often it is asked: thousands of insertions may share one extension dictionary
// of thousands of entries, each asking it for its clip. Built for a dictionary at its first
// look-up, kept per drawing and dropped whenever a dictionary is replaced or deleted, so that no
// caller keeps it up to date. The first entry of a name wins, as it wins a walk.
#pragma once

#include <cstdint>

struct TkDrawing;
struct TkDictionaryData;
struct TkHandle;
struct TkDictIndexes;

// Finds the first entry of the dictionary whose name equals `name`: byte for byte, or with
// `folded`, with its letters folded as tk_name_compare folds them. Returns 1 and sets *found
// (1 with *object its object, or 0 for no such entry) when the index answered; 0 when it did not
// (a dictionary of a few entries, or no memory), and then the caller walks.
int16_t tk_dict_index_find(TkDrawing* drawing, const TkDictionaryData* dictionary,
                           const char* name, bool folded, TkHandle* object, int16_t* found);

// Drops what the drawing's index holds: a dictionary's entries changed or went.
void tk_dict_index_forget(TkDrawing* drawing);

// Frees the index (at the drawing's close).
void tk_dict_index_free(TkDrawing* drawing);
