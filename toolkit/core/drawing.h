// The drawing record: one drawing database in memory with its header block, symbol-table lists,
// block and object lists, handle index, class numbers and the state of reading its file. This
// file only describes the record; creating, loading and closing drawings are done elsewhere.
#pragma once

#include <cstdint>

#include "toolkit/core/handle.h"
#include "toolkit/core/hidx.h"
#include "toolkit/core/list.h"
#include "toolkit/core/name_index.h"
#include "toolkit/core/pool.h"
#include "toolkit/core/state.h"

struct TkHeader;
struct TkFile;
struct TkDisplayState;
struct TkReaderOps;
struct TkBlockRecord;
struct TkBlob;
struct TkFont;
struct TkDictIndexes;
struct TkPictureCache;

enum : int {
  TK_MAX_CHILD_DRAWINGS = 512,
  TK_FIXED_HANDLES = 12,  // ten table-control and dictionary handles, model and paper space block
  TK_FURTHER_HANDLES = 4,
  TK_WORK_BUFFERS = 12,
};

// The classes whose number a drawing keeps at hand, in slot order.
enum TkClassSlot : int {
  TK_CLASS_OLE2FRAME,
  TK_CLASS_HATCH,
  TK_CLASS_LWPOLYLINE,
  TK_CLASS_IMAGE,
  TK_CLASS_RTEXT,
  TK_CLASS_ARCALIGNEDTEXT,
  TK_CLASS_WIPEOUT,
  TK_CLASS_XRECORD,
  TK_CLASS_IDBUFFER,
  TK_CLASS_DICTIONARYVAR,
  TK_CLASS_IMAGEDEF,
  TK_CLASS_IMAGEDEF_REACTOR,
  TK_CLASS_RASTERVARIABLES,
  TK_CLASS_SPATIAL_FILTER,
  TK_CLASS_SORTENTSTABLE,
  TK_CLASS_LAYER_INDEX,
  TK_CLASS_SPATIAL_INDEX,
  TK_CLASS_OBJECT_PTR,
  TK_CLASS_DICTIONARYWDFLT,
  TK_CLASS_PLACEHOLDER,
  TK_CLASS_LAYOUT,
  TK_CLASS_VBA_PROJECT,
  TK_CLASS_WIPEOUTVARIABLES,
  TK_CLASS_SLOT_COUNT
};

// Record counts the file declares, by table.
enum TkTableCount : int {
  TK_COUNT_LAYER,
  TK_COUNT_STYLE,
  TK_COUNT_VIEW,
  TK_COUNT_VPORT,
  TK_COUNT_UCS,
  TK_COUNT_LTYPE,
  TK_COUNT_DIMSTYLE,
  TK_COUNT_APPID,
  TK_COUNT_CLASS,
  TK_COUNT_BLOCK,
  TK_COUNT_VPENT_HEADER,  // the viewport-entity headers of older DWG files
  TK_TABLE_COUNT_SLOTS
};

// The symbol tables found by name, each through its index beside the list.
enum TkNameTable : int {
  TK_NAMES_LAYER,
  TK_NAMES_LTYPE,
  TK_NAMES_STYLE,
  TK_NAMES_VIEW,
  TK_NAMES_VPORT,
  TK_NAMES_UCS,
  TK_NAMES_APPID,
  TK_NAMES_DIMSTYLE,
  TK_NAMES_BLOCK,
  TK_NAME_TABLE_COUNT
};

// Kinds of things a load tells the user of besides the records it passed over.
enum TkNoteKind : int {
  TK_NOTE_SECTION_NAME = 0,   // a section name one byte off a known one, read as that one
  TK_NOTE_TABLE_PLACE,        // a table whose place or count in the header was damaged, mended
  TK_NOTE_TABLE_LOST,         // a table whose place could not be found again: its records lost
  TK_NOTE_LAYER_MADE,         // layers entities name that were missing or marked deleted, made
  TK_NOTE_PROXY_PICTURE,      // proxy pictures (their graphics) that could not be read
  TK_NOTE_VALUE_DAMAGED,      // group lines (a code or a number) with a damaged byte, read up to it
  TK_NOTE_HANDLE_UNSURE,      // old DWG records whose handle reads as none but leaves bytes unread
  TK_NOTE_CHECK_FAILED,       // records or objects whose check value fails, read as they stand
  TK_NOTE_SECTION_CHECK,      // sections whose check value fails, read as they stand
  TK_NOTE_FIELDS_SHORT,       // old DWG records (no check value) their fields do not fill
  TK_NOTE_BACK_POINTER,       // old DWG sequence ends that point back at no sequence's start
  TK_NOTE_NO_CHECK_VALUES,    // an old DWG whose writer stored no check values (1 at most)
  TK_NOTE_HATCH_POINTS,       // hatches whose boundary holds more points than a pass keeps
  TK_NOTE_KINDS
};

// The points a pass keeps of one hatch boundary: memory for the counts a file sets, which may ask
// for billions. A boundary that may hold more is told in the load note (TK_NOTE_HATCH_POINTS).
constexpr uint32_t TK_HATCH_LOOP_POINTS = 4000000;

// Names of unknown kinds kept with their counts; further names are counted under the total.
constexpr int TK_NOTE_NAMES = 12;
constexpr int TK_NOTE_NAME_SIZE = 40;

// Why the program draws nothing of an entity the drawing holds (kept in the load note).
enum TkUndrawnReason : uint8_t {
  TK_UNDRAWN_SAT_VERSION = 0,  // its SAT text names a version the SAT reader does not read
  TK_UNDRAWN_SAT_UNREADABLE,   // its SAT text is none the SAT reader can read (empty, cut, binary)
  TK_UNDRAWN_NO_SOLID_DATA,    // a solid, region or body that holds no SAT text
  TK_UNDRAWN_NO_PICTURE,       // a kind the program has no routine for, with no proxy picture
};
// Kinds and reasons of entities not drawn kept apart; and the versions named for each.
constexpr int TK_NOTE_UNDRAWN = 8;
constexpr int TK_NOTE_VERSIONS = 4;

struct TkLoadNotes {
  uint32_t counts[TK_NOTE_KINDS];
  uint32_t unknown_total;  // records of unknown kinds passed over
  int16_t unknown_names;
  struct {
    char name[TK_NOTE_NAME_SIZE];  // printable: damaged bytes shown as \xNN
    uint8_t damaged;               // the name held a control byte or one above 0x7E
    uint32_t count;
  } unknown[TK_NOTE_NAMES];
  // Entities the program holds but draws nothing of, by kind name and reason; past the entries
  // kept, counted in undrawn_others.
  int16_t undrawn_entries;
  uint32_t undrawn_others;
  struct {
    char name[TK_NOTE_NAME_SIZE];
    uint8_t reason;  // TkUndrawnReason
    uint8_t version_count;
    uint32_t count;
    int32_t versions[TK_NOTE_VERSIONS];  // ascending; the first ones met
  } undrawn[TK_NOTE_UNDRAWN];
};

// The classes found by DXF name and by number without a walk of the list (class_list.cpp): a
// file sets how many classes there are and which numbers they take. Follows the list as the
// name index does (appends by itself, built again after another change).
struct TkClassIndex {
  TkNameIndex names;
  // By number: the first link of each number, in 256 pages of 256 numbers, the table of pages
  // and each page made as numbers come (a drawing without classes makes none).
  TkLink*** pages;  // owned (mem_alloc), as each page is
  uint16_t largest;     // the largest number of the links seen
  uint32_t changes;     // the list's change count the pages were built at
  int32_t covered;      // the list's links from its first on that the pages have seen
  TkLink* last;         // the last of them (borrowed)
  uint8_t built;
};

struct TkDrawing {
  TkDrawing* children[TK_MAX_CHILD_DRAWINGS];  // external-reference drawings, owned
  char path[TK_PATH_MAX];
  int16_t child_count;
  TkHeader* header;                // owned
  TkDisplayState* display;         // owned by the display set-up
  TkHandle fixed[TK_FIXED_HANDLES];
  TkHandle byblock_linetype;
  TkHandle bylayer_linetype;
  TkHandle further[TK_FURTHER_HANDLES];
  TkUserData user_data;
  uint8_t loading;
  uint16_t class_numbers[TK_CLASS_SLOT_COUNT];  // 0 while the class is absent
  // The largest class kind (500 and up) that a stored object or entity carries, whether or not a
  // class has that number: a class added later is numbered above it, so that no stored record
  // comes to be read as the data of another kind.
  uint16_t highest_class_kind;
  TkHandleIndex index;
  // Where the entity records a load stores get their memory; freed at close, after the lists.
  TkRecordPool entity_pool;
  uint8_t load_mode;
  // Set once an entity record of a viewport is stored: until then no list holds one, and the
  // question whether the drawing has viewports (asked at each open and each update of the view
  // commands) needs no walk over every entity.
  uint8_t viewport_stored;
  TkList model_entities;
  TkList paper_entities;
  int32_t record_counts[TK_TABLE_COUNT_SLOTS];
  uint8_t file_kind;  // 0 DWG, 1 text DXF, 2 binary DXF
  int16_t version;    // version index 0 to 7
  uint8_t has_file_seed;
  TkHandle file_seed;
  TkList layers;
  TkList linetypes;
  TkList ucss;
  TkList views;
  TkList vports;
  TkList dimstyles;
  TkList appids;
  TkList blocks;
  TkList styles;
  TkList classes;
  TkList objects;
  int16_t progress;
  int16_t progress_told;  // the percent last told to the application's progress callback
  TkFile* file;
  uint8_t is_dxf;
  const TkReaderOps* readers;
  TkHandle seed;  // the next handle to hand out
  uint16_t output_version;
  // The plot style new layers take (the "Normal" placeholder once the layout objects exist).
  TkHandle default_plot_style;
  // The file range load progress is measured over (the entity sections), as the reader set it.
  uint32_t progress_start;
  uint32_t progress_end;
  // An error a reader found in the file's layout only while it read the entities: the entity
  // step fails with it (0 for none).
  int32_t reader_fault;
  // Whether entities of the two spaces and of block definitions get fresh handles on load.
  uint8_t fresh_space_handles;
  uint8_t fresh_block_handles;
  // Set by the application on a drawing whose content is loaded a second time into it: the
  // handles it holds already would collide with the file's, so every entity gets a fresh one.
  uint8_t second_load;
  // The block whose entities the reader is asked for next (borrowed: a record of `blocks`).
  const TkBlockRecord* reading_block;
  // The named-object dictionary and its group and multiline-style dictionaries.
  TkHandle named_objects;
  TkHandle group_dictionary;
  TkHandle mlinestyle_dictionary;
  TkHandle plotstyle_dictionary;  // "ACAD_PLOTSTYLENAME" of the named-object dictionary
  TkHandle layout_dictionary;     // "ACAD_LAYOUT"
  TkHandle plotsettings_dictionary;  // "ACAD_PLOTSETTINGS"
  // Lists a load keeps until its end (owned; freed then, or at close after a failed load):
  // extended-data references still to be turned into handles (TkXdataFixup records), and the
  // external-reference blocks of older drawings (three handles each: as read, as stored, the
  // dictionary to come) with the INSERTs that name them (two handles each: INSERT, block).
  TkBlob* xdata_fixups;
  int32_t xdata_fixup_count;
  TkBlob* xref_blocks;
  int32_t xref_block_count;
  TkBlob* xref_inserts;
  int32_t xref_insert_count;
  // MLINE entities of newer DXF whose multiline style is named: the OBJECTS section that holds
  // the styles comes after the entities, so each waits here (its list, its handle, the name).
  TkBlob* mline_styles;
  int32_t mline_style_count;
  // Arrow names of DIMSTYLE records that named no block when the record was read (524 bytes
  // each: the style's handle, the variable's group code 5, 6 or 7 as 32 bits, the name in 512
  // bytes); the display's hook turns them into blocks at the end of the load.
  TkBlob* arrow_names;
  int32_t arrow_name_count;
  // Work buffers the display and the writers keep with the drawing between calls (owned, from
  // mem_alloc; null while unused).
  void* work_buffers[TK_WORK_BUFFERS];
  // The paper-space VIEWPORT entities (TkPspaceViewport), viewport 1 first.
  TkList pspace_viewports;
  // The viewport entity header of the viewport the file was saved in (R13 and later; null when
  // the file names none): its VIEWPORT's entry stands last in the list above.
  TkHandle current_vpent_header;
  // What the file reader keeps between its operations for this drawing (section positions, the
  // object map, a decoding buffer). Owned by the reader: the close hands it to reader_state_free.
  void* reader_state;
  void (*reader_state_free)(void* state);
  // The raster pictures of the drawing's IMAGE entities, each read from its file and decoded once
  // at its first need and kept for the drawing's life, whatever views and display states come
  // and go (owned by display generation: the close hands it to pictures_free).
  TkPictureCache* pictures;
  void (*pictures_free)(TkPictureCache* pictures);
  // Shape fonts loaded for this drawing (owned, freed at close) and the last names looked for
  // in vain, so a missing font is searched for once.
  TkFont* font_cache;
  char missing_fonts[5][TK_PATH_MAX];
  int16_t missing_count;
  int16_t missing_next;
  // The font that text characters its own fonts lack are drawn from (one of the cache, or
  // null), and whether it was looked for yet: once per drawing.
  TkFont* font_standin;
  uint8_t font_standin_tried;
  // Shape names already looked up in the styles' shape files: style, number, name.
  struct {
    TkHandle style;
    int16_t number;
    char name[32];
  } shape_names[10];
  int16_t shape_name_count;
  // Records the load passed over because their content could not be read (their frame was
  // sound, so the walk went on after them), and the error and handle of the last of them.
  uint32_t passed_over;
  TkError passed_over_error;
  TkHandle passed_over_handle;
  // Where the load met damage it could not read past (a file cut short, a section whose records
  // cannot be told apart any more): what stands before it is kept, nothing after it. The first
  // place met counts, with its error.
  uint8_t damaged;
  uint32_t damaged_at;
  TkError damage_error;
  // The name index of each symbol table (TkNameTable order); owned, freed at close.
  TkNameIndex name_indexes[TK_NAME_TABLE_COUNT];
  TkClassIndex class_index;  // owned, freed at close
  // Each dictionary's entries by name (dict_index.h), as look-ups build it; owned, freed at close.
  TkDictIndexes* dict_indexes;
  // The stored names that look-ups by name compared with the name asked for (and the class
  // records that look-ups by class number compared), over the drawing's life: what the tables'
  // look-ups cost, whatever the machine.
  uint64_t name_steps;
  // What the load met that the picture cannot show by itself and the user is told of: records
  // of kinds the reader does not know (by name), and counts of mends and losses (TK_NOTE_*).
  TkLoadNotes notes;
  // Tells this drawing from any other made in the run, an earlier one at the same address
  // included: what display generation keeps of a drawing between passes is kept under it.
  uint32_t serial;
};
