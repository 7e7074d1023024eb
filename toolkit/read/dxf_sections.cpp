// Opening a DXF file: the HEADER section is read into the drawing's header block, the other
// sections are only scanned for where each table's records, each block, the entities and the
// objects begin. The loaders then seek to those places through the rewind operations here and
// read the records with the table, entity and object readers.
#include <cstring>

#include "toolkit/core/hdr.h"
#include "toolkit/core/load.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/read/dxf_readers.h"

namespace {

const char* const kTableNames[DXF_TABLE_KINDS] = {"LTYPE", "LAYER",    "STYLE", "VIEW",
                                                  "VPORT", "APPID",    "DIMSTYLE", "UCS",
                                                  "BLOCK_RECORD"};

// Where the core keeps the declared record count of each scanned table.
const int kCoreCount[DXF_TABLE_KINDS] = {TK_COUNT_LTYPE, TK_COUNT_LAYER,    TK_COUNT_STYLE,
                                         TK_COUNT_VIEW,  TK_COUNT_VPORT,    TK_COUNT_APPID,
                                         TK_COUNT_DIMSTYLE, TK_COUNT_UCS,   -1};

const char* const kPendingDefaults[DXF_PENDING_HEADER_NAMES] = {
    "Continuous", "0", "Standard", "Standard", "Standard", "", "", "", "Standard", "", "", ""};

constexpr double kPi = 3.14159265358979323846;

// The group reader's own numbers for a line it could not take; they name a failure better than
// the section it happened in.
bool is_line_error(TkError error) {
  return error == TK_ERR_DXF_LINE_TOO_LONG || error == TK_ERR_DXF_NOT_NUMERIC;
}

void count_progress(DxfState* s) {
  if (++s->groups_since_check < 100) return;
  s->groups_since_check = 0;
  if (!tk_state->progress || s->progress_quiet) return;
  int16_t before = s->percent;
  uint32_t here = dxf_tell(s);
  while (here > s->next_threshold && s->percent < 100 && s->step > 0) {
    s->percent = static_cast<int16_t>(s->percent + 5);
    s->next_threshold += s->step;
  }
  if (s->percent > 100) s->percent = 100;
  // Told again every so many checks as well: the application looks at its queue when told, and
  // a twentieth of a file of hundreds of MB is a tenth of a second and more of the scan.
  if (s->percent != before || ++s->checks_untold == kTkRecordsPerLook) {
    s->checks_untold = 0;
    tk_state->progress(s->percent, s->drawing->user_data);
  }
}

// The next group of a scan that looks at the names of records only, and its position; 0 at the
// end of the file or when a group cannot be read. The groups in between are passed over where
// the file allows, never past the group at which the progress is checked next, so the progress
// is reported as when every group is read.
int16_t next_scanned_group(DxfState* s, uint32_t* position) {
  if (s->groups_since_check < 99)
    s->groups_since_check =
        static_cast<uint16_t>(s->groups_since_check + dxf_skip_groups(s, 99u - s->groups_since_check));
  for (;;) {
    const TkError before = tk_state->last_error;
    *position = dxf_tell(s);
    if (dxf_read_group(s) && !dxf_at_end(s)) break;
    // A line that is no group code costs the record it stands in, which its own read passes
    // over: the scan goes on at the next record.
    const TkError error = tk_state->last_error;
    if (dxf_at_end(s) || !is_line_error(error) || !dxf_find_next_record(s))
      return 0;
    tk_fail(before);
  }
  count_progress(s);
  return 1;
}

bool at_endsec(const DxfState* s) { return s->group.code == 0 && dxf_text_is(s, "ENDSEC"); }

// The application's error callback code for a fault the reader mended.
constexpr int16_t kRepairCallback = 6;

void report_repair() {
  if (tk_state->error_callback) tk_state->error_callback(kRepairCallback);
}

// The names of the sections the reader reads.
const char* const kSectionNames[] = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};

bool is_section_name(const DxfState* s) {
  for (const char* name : kSectionNames)
    if (dxf_text_is(s, name)) return true;
  return false;
}

// A byte no name holds: a control byte (one that cut the text short reads as a zero), one above
// 0x7E, or a space.
bool foreign_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b <= 0x20 || b > 0x7E;
}

// A section name one byte away from a name the reader reads is that name damaged: read as it,
// the section is not lost. The value's whole line counts, whatever the byte: a zero or another
// control byte cuts the text short, but the name is still one byte off. One byte off is one
// byte changed, or a foreign byte before or after the name: the end of the line before it, or
// its own, damaged into a byte that is no line end.
void mend_section_name(DxfState* s) {
  const size_t n = dxf_value_bytes(s);
  for (const char* name : kSectionNames) {
    const size_t length = std::strlen(name);
    size_t differ = 2;
    if (length == n) {
      differ = 0;
      for (size_t i = 0; i < n; ++i) differ += s->text[i] != name[i] ? 1 : 0;
    } else if (n == length + 1 && foreign_byte(s->text[0]) &&
               std::memcmp(s->text + 1, name, length) == 0) {
      differ = 1;
    } else if (n == length + 1 && foreign_byte(s->text[length]) &&
               std::memcmp(s->text, name, length) == 0) {
      differ = 1;
    }
    if (differ != 1) continue;
    std::memcpy(s->text, name, length + 1);
    s->group.length = s->group.line_length = length;
    report_repair();
    tk_note(s->drawing, TK_NOTE_SECTION_NAME);
    return;
  }
}

// A section whose ENDSEC damage took runs into the next one: the SECTION group that begins it
// ends the section read so far, and the section loop goes on with it.
bool at_next_section(DxfState* s) {
  if (s->group.code != 0 || !dxf_text_is(s, "SECTION")) return false;
  s->section_pending = 1;
  report_repair();
  return true;
}

int16_t store_header_value(DxfState* s, TkHeader* header, const TkHeaderVarDesc* v) {
  void* place = hdr_value(header, v);
  auto* bytes = static_cast<uint8_t*>(place);
  const TkDxfGroup& g = s->group;
  switch (v->type) {
    case TK_HV_BYTE: bytes[0] = static_cast<uint8_t>(g.i16); break;
    case TK_HV_INT16: std::memcpy(place, &g.i16, 2); break;
    case TK_HV_TEXT: dxf_copy_text(static_cast<char*>(place), v->size, s->text); break;
    case TK_HV_DATE: {
      TkDate date = dxf_date(g.real);
      std::memcpy(place, &date, sizeof date);
      break;
    }
    case TK_HV_USER_INT:
      if (v->size < 5) std::memcpy(bytes + 2 * v->size, &g.i16, 2);
      break;
    case TK_HV_USER_DOUBLE:
      if (v->size < 5) std::memcpy(bytes + 8 * v->size, &g.real, 8);
      break;
    case TK_HV_HANDLE: std::memcpy(place, g.handle.bytes, 8); break;
    case TK_HV_CODEPAGE: {
      int16_t index = 0;
      if (!tk_codepage_index(s->text, &index)) index = 0;
      std::memcpy(place, &index, 2);
      break;
    }
    default: break;
  }
  return 1;
}

// A real or point variable: its coordinates come in the value group and the groups 20 and 30
// that follow; the first group of another code is the next variable's name.
int16_t store_header_point(DxfState* s, TkHeader* header, const TkHeaderVarDesc* v) {
  auto* p = static_cast<double*>(hdr_value(header, v));
  std::memcpy(&p[0], &s->group.real, 8);
  if (!dxf_read_group(s)) return 0;
  if (v->type == TK_HV_DOUBLE) return 1;
  if (s->group.code != 20) return 1;
  std::memcpy(&p[1], &s->group.real, 8);
  if (!dxf_read_group(s)) return 0;
  if (v->type == TK_HV_POINT3 && s->group.code == 30) {
    std::memcpy(&p[2], &s->group.real, 8);
    if (!dxf_read_group(s)) return 0;
  }
  return 1;
}

// "AC" and four digits above 1015: a release after the newest the readers know.
bool is_later_release(const char* text) {
  if (text[0] != 'A' || text[1] != 'C') return false;
  int number = 0;
  for (int i = 2; i < 6; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  return text[6] == 0 && number > 1015;
}

int16_t read_header(DxfState* s, TkHeader* header) {
  TkDrawing* d = s->drawing;
  bool seed_read = false;
  if (!dxf_read_group(s)) return 0;
  while (!dxf_at_end(s) && !dxf_text_is(s, "ENDSEC")) {
    if (at_next_section(s)) break;
    char name[DXF_HEADER_NAME_AREA];
    const char* text = s->text[0] ? s->text + 1 : s->text;
    // A name longer than its area is no variable the reader knows.
    bool fits = std::strlen(text) < sizeof name;
    const TkHeaderVarDesc* v = nullptr;
    int pending = -1;
    if (fits && s->group.code == 9) {
      std::memcpy(name, text, std::strlen(text) + 1);
      v = hdr_find(name);
      if (!v) pending = hdr_find_name_var(name);
    }
    if (v) {
      if (!dxf_read_group(s)) return 0;
      if (v->type == TK_HV_DOUBLE || v->type == TK_HV_POINT2 || v->type == TK_HV_POINT3) {
        if (!store_header_point(s, header, v)) return 0;
        continue;
      }
      store_header_value(s, header, v);
      if (v->type == TK_HV_HANDLE && std::strcmp(v->name, "HANDSEED") == 0) seed_read = true;
      // The release comes first in the header: the text after it is read as it says.
      if (std::strcmp(v->name, "ACADVER") == 0)
        s->utf8_text = is_later_release(s->text) && std::strcmp(s->text, "AC1021") >= 0;
    } else if (pending >= 0) {
      if (!dxf_read_group(s)) return 0;
      dxf_copy_text(s->pending_names[pending], DXF_NAME_SIZE, s->text);
    }
    if (!dxf_read_group(s)) return 0;
  }
  if (dxf_at_end(s) && !dxf_text_is(s, "ENDSEC")) return tk_fail(TK_ERR_DXF_HEADER_EOF);

  header->acadver[sizeof header->acadver - 1] = 0;
  if (std::strncmp(header->acadver, "AC2.1", 5) == 0) std::strcpy(header->acadver, "AC1002");
  int16_t version = tk_version_from_string(header->acadver);
  if (version < 0) {
    // A later release keeps the sections, classes, objects and entity groups of AC1015, the
    // newest layout the readers know, and adds to them; anything else is read as the last
    // record-layout release.
    version = is_later_release(header->acadver) ? TK_VERSION_AC1015 : TK_VERSION_AC1009;
    std::strcpy(header->acadver, version == TK_VERSION_AC1015 ? "AC1015" : "AC1009");
    s->unknown_version = 1;
  }
  d->version = version;
  if (version == TK_VERSION_AC1012 || version == TK_VERSION_AC1014) {
    // Before AC1015 the fraction formats were units of their own.
    int16_t unit = header->dimlunit;
    if (unit == 4 || unit == 5) {
      header->dimfrac = 0;
    } else if (unit == 6 || unit == 7) {
      header->dimlunit = static_cast<int16_t>(unit - 2);
      header->dimfrac = 2;
    } else if (unit == 8) {
      header->dimlunit = 6;
      header->dimfrac = 0;
    }
  }
  const char* celtype = s->pending_names[hdr_find_name_var("CELTYPE")];
  if (tk_name_compare(celtype, "BYLAYER") == 0) s->pending_celtype_code = 32767;
  if (tk_name_compare(celtype, "BYBLOCK") == 0) s->pending_celtype_code = 32766;
  // The load resolves the names once the tables are in.
  static_assert(DXF_PENDING_HEADER_NAMES == TK_HEADER_NAME_VAR_COUNT, "one name per variable");
  for (size_t i = 0; i < DXF_PENDING_HEADER_NAMES; ++i)
    dxf_copy_text(tk_state->header_names[i], TK_HEADER_NAME_VAR_CAPACITY, s->pending_names[i]);
  header->angbase = header->angbase * (1.0 / 180.0) * kPi;
  if (seed_read) {
    d->has_file_seed = 1;
    d->file_seed = header->handseed;
  }
  return 1;
}

// Reads groups up to ENDTAB; counts and places the records named `record` (when given).
int16_t scan_table_body(DxfState* s, int kind) {
  for (;;) {
    uint32_t position = dxf_tell(s);
    if (!dxf_read_group(s) || dxf_at_end(s)) return 0;
    count_progress(s);
    if (s->group.code != 0) continue;
    if (dxf_text_is(s, "ENDTAB") || at_next_section(s)) return 1;
    if (dxf_text_is(s, "ENDSEC")) {
      // A table without its end: the section ends here all the same.
      dxf_seek(s, position);
      return 1;
    }
    if (kind >= 0 && dxf_text_is(s, kTableNames[kind])) {
      s->tables_present |= 2u << kind;
      if (s->record_count[kind] == 0) s->first_record[kind] = position;
      ++s->record_count[kind];
    }
  }
}

int16_t scan_tables(DxfState* s) {
  for (;;) {
    if (!dxf_read_group(s) || dxf_at_end(s)) return 0;
    if (at_endsec(s) || at_next_section(s)) return 1;
    if (s->group.code != 0 || !dxf_text_is(s, "TABLE")) continue;
    if (!dxf_read_group(s) || dxf_at_end(s)) return 0;
    int kind = -1;
    for (int k = 0; k < DXF_TABLE_KINDS; ++k)
      if (dxf_text_is(s, kTableNames[k])) kind = k;
    if (kind >= 0 && s->drawing->version >= TK_VERSION_AC1012) {
      uint32_t position = dxf_tell(s);
      if (!dxf_read_group(s)) return 0;
      if (s->group.code == 5 || s->group.code == 105) {
        s->table_handles[kind] = s->group.handle;
        // The drawing keeps the control handles, so a drawing saved again names the same.
        static const int kFixedSlot[DXF_TABLE_KINDS] = {3, 1, 2, 4, 6, 7, 8, 5, 0};
        if (!tk_handle_is_null(&s->group.handle))
          s->drawing->fixed[kFixedSlot[kind]] = s->group.handle;
      } else {
        dxf_seek(s, position);
      }
    }
    if (!scan_table_body(s, kind)) return 0;
    if (s->section_pending) return 1;
  }
}

int16_t scan_entities(DxfState* s) {
  s->entities_start = dxf_tell(s);
  bool viewports = s->drawing->version >= TK_VERSION_AC1009;
  for (;;) {
    uint32_t position;
    if (!next_scanned_group(s, &position)) {
      // Damage ends the section where it could no longer be read.
      s->entities_end = dxf_tell(s);
      return 0;
    }
    if (s->group.code != 0) continue;
    if (dxf_text_is(s, "ENDSEC")) {
      s->entities_end = position;
      return 1;
    }
    if (viewports && dxf_text_is(s, "VIEWPORT") && !dxf_positions_add(&s->viewports, position))
      return 0;
  }
}

// An ENTITIES section after the first, which the entity walk does not read: its records are
// counted as passed over, so the drawing tells what it lacks. 0 when the section cannot be
// read to its end.
int16_t pass_over_entities(DxfState* s) {
  for (;;) {
    uint32_t position;
    if (!next_scanned_group(s, &position)) return 0;
    if (s->group.code != 0) continue;
    if (dxf_text_is(s, "ENDSEC")) return 1;
    tk_pass_over_record(s->drawing, TK_ERR_DXF_ENTITY, nullptr);
  }
}

int16_t scan_blocks(DxfState* s) {
  s->blocks_start = dxf_tell(s);
  bool between = true;  // after an ENDBLK, where only a BLOCK may follow
  for (;;) {
    uint32_t position;
    if (!next_scanned_group(s, &position)) return 0;
    if (s->group.code != 0) continue;
    if (dxf_text_is(s, "ENDSEC")) return 1;
    if (dxf_text_is(s, "BLOCK")) {
      if (!dxf_positions_add(&s->blocks, position)) return 0;
      between = false;
    } else if (dxf_text_is(s, "ENDBLK")) {
      between = true;
    } else if (between) {
      // A record outside any block: the BLOCK that began it is damaged, and with it the block.
      tk_note_damage(s->drawing, TK_ERR_DXF_BLOCK, position);
    }
  }
}

int16_t scan_objects(DxfState* s) {
  s->objects_start = dxf_tell(s);
  for (;;) {
    uint32_t position;
    if (!next_scanned_group(s, &position)) return 0;
    if (s->group.code != 0) continue;
    if (dxf_text_is(s, "ENDSEC")) return 1;
    if (dxf_text_is(s, "MLINESTYLE")) {
      if (s->mlinestyle_count == 0) s->mlinestyle_position = position;
      ++s->mlinestyle_count;
    }
  }
}

// A scan that cannot go on after the header met damage: the file cut short, or groups it cannot
// read past. What was found before it stays, and the file is taken as ending there; the load
// keeps what stands before and says where the damage began. Only running out of memory ends
// the open. The damage keeps the number a refusal would have had: the failing section's (the
// unexpected end of the file between sections), or the group reader's for a line it could not
// take.
bool note_section_damage(DxfState* s, TkError section_error) {
  const TkError last = tk_state->last_error;
  if (tk_error_is_memory(last)) return false;
  const TkError error = is_line_error(last) ? last : section_error;
  const uint32_t position = dxf_tell(s);
  tk_note_damage(s->drawing, error, position);
  // The entity walk ends there too.
  if (s->entities_end > position) s->entities_end = position;
  tk_fail(TK_ERR_NONE);
  return true;
}

void fail_sections(DxfState* s) {
  dxf_positions_free(&s->blocks);
  dxf_positions_free(&s->viewports);
}

// The scan's findings as the core's loaders read them. While the entities wait for their walk,
// the load's progress is measured up to the end of the file.
void publish(DxfState* s) {
  TkDrawing* d = s->drawing;
  for (int k = 0; k < DXF_TABLE_KINDS; ++k)
    if (kCoreCount[k] >= 0) d->record_counts[kCoreCount[k]] = s->record_count[k];
  d->record_counts[TK_COUNT_BLOCK] = static_cast<int32_t>(s->blocks.count);
  d->progress_start = s->entities_start;
  d->progress_end = s->scan_waits ? file_length(d->file) : s->entities_end;
}

enum class Scan { Done, Failed, Waits };

// The section loop from the current position up to the EOF group. With `may_wait` it stops
// after the ENTITIES name once the header, the tables and the blocks are known (all that the
// load reads before the entities), and leaves the rest to the entity walk. `resumed` goes on
// after the entities while the load uses the header and the block list: a further HEADER or
// BLOCKS section there is passed over. A failure leaves its error number.
Scan scan_sections(DxfState* s, bool may_wait, bool resumed) {
  // A file damaged before its header variables are read, or before it names its first section
  // of records when it has no header, is refused: nothing of it can be read as it says.
  bool sections_seen = resumed;
  // After a section read to its ENDSEC, rather than one passed over.
  bool between = true;
  auto damaged = [&](TkError error) {
    if (!sections_seen) {
      // A line the group reader could not take keeps the reader's number.
      if (!is_line_error(tk_state->last_error)) tk_fail(TK_ERR_UNEXPECTED_EOF);
      return Scan::Failed;
    }
    return note_section_damage(s, error) ? Scan::Done : Scan::Failed;
  };
  for (;;) {
    if (tk_state->load_continue != 1 || dxf_text_is(s, "EOF")) return Scan::Done;
    // A file that ends after a section without its end marker was cut short.
    if (dxf_at_end(s)) return damaged(TK_ERR_UNEXPECTED_EOF);
    count_progress(s);
    bool found = s->section_pending != 0, named = false;
    s->section_pending = 0;
    // Between sections a file holds nothing but comments: groups there are out of place. A
    // record name followed by a section's name is a SECTION line damage changed, and the
    // section is read; any other run of groups is passed over, as the search passes over them,
    // and counted, so the drawing tells that it lacks something. The groups of a section the
    // reader does not read are passed over up to its ENDSEC as they stand.
    bool out_of_place = false;
    while (!found) {
      if (!dxf_read_group(s)) {
        if (dxf_at_end(s)) break;
        return damaged(TK_ERR_UNEXPECTED_EOF);
      }
      if (tk_state->load_continue != 1) return Scan::Failed;
      if (dxf_text_is(s, "SECTION")) {
        found = true;
        break;
      }
      if (dxf_at_end(s) || dxf_text_is(s, "EOF")) break;
      if (!between) {
        between = at_endsec(s);
        continue;
      }
      const TkError passed = s->group.code == 9 ? TK_ERR_DXF_HEADER : TK_ERR_DXF_ENTITY;
      if (s->group.code == 0) {
        const uint32_t after = dxf_tell(s);
        if (!dxf_read_group(s)) {
          if (dxf_at_end(s)) break;
          return damaged(TK_ERR_UNEXPECTED_EOF);
        }
        if (s->group.code == 2 && is_section_name(s)) {
          report_repair();
          found = named = true;
          break;
        }
        dxf_seek(s, after);
      }
      if (!out_of_place) tk_pass_over_record(s->drawing, passed, nullptr);
      out_of_place = true;
    }
    if (!found) {
      if (dxf_text_is(s, "EOF")) return Scan::Done;
      return damaged(TK_ERR_UNEXPECTED_EOF);
    }
    if (!named && !dxf_read_group(s)) return damaged(TK_ERR_UNEXPECTED_EOF);
    if (!is_section_name(s)) mend_section_name(s);
    int16_t ok = 1;
    TkError error = TK_ERR_NONE;
    bool header = false;
    // A file without a HEADER section is read from its first section of records on.
    if (is_section_name(s) && !dxf_text_is(s, "HEADER")) sections_seen = true;
    if (dxf_text_is(s, "HEADER")) {
      header = true;
      if (!resumed) {
        s->tables_present |= 1;
        ok = read_header(s, s->drawing->header);
        error = TK_ERR_DXF_HEADER;
      } else {
        between = false;  // passed over up to its ENDSEC
      }
      if (ok) sections_seen = true;
    } else if (dxf_text_is(s, "ENTITIES") && s->seen_entities) {
      // The walk reads one section of entities: a further one is passed over, and told.
      s->names_only = 1;
      ok = pass_over_entities(s);
      s->names_only = 0;
      error = TK_ERR_DXF_ENTITY;
    } else if (dxf_text_is(s, "ENTITIES")) {
      s->seen_entities = 1;
      if (may_wait && (s->tables_present & 1) && s->seen_tables && s->seen_blocks) {
        s->entities_start = dxf_tell(s);
        s->entities_end = 0xFFFFFFFFu;
        s->scan_waits = 1;
        s->walk_reached_endsec = 0;
        return Scan::Waits;
      }
      // The scans look at group codes and names only; the values are read when the records
      // are.
      s->names_only = 1;
      ok = scan_entities(s);
      s->names_only = 0;
      error = TK_ERR_DXF_ENTITY;
    } else if (dxf_text_is(s, "TABLES") && !s->seen_tables) {
      s->seen_tables = 1;
      ok = scan_tables(s);
      error = TK_ERR_DXF_TABLE;
    } else if (dxf_text_is(s, "BLOCKS")) {
      if (!resumed) {
        s->seen_blocks = 1;
        s->names_only = 1;
        ok = scan_blocks(s);
        s->names_only = 0;
        error = TK_ERR_DXF_BLOCK;
      } else {
        between = false;
      }
    } else if (dxf_text_is(s, "OBJECTS")) {
      s->names_only = 1;
      ok = scan_objects(s);
      s->names_only = 0;
      error = TK_ERR_DXF_OBJECT;
    } else if (dxf_text_is(s, "CLASSES")) {
      if (s->classes_position == 0) s->classes_position = dxf_tell(s);
      between = false;
    } else {
      between = false;  // a section of another name, or a second TABLES
    }
    if (!ok) {
      // Without its header variables nothing of the file can be read as it says; damage after
      // them costs what stands behind it.
      if (!header) return damaged(error);
      // A fault of the group reader keeps its own number.
      if (!is_line_error(tk_state->last_error)) tk_fail(error);
      return Scan::Failed;
    }
  }
}

}  // namespace

int16_t dxf_read_sections(TkDrawing* d) {
  DxfState* s = dxf_state_create(d);
  if (!s) return tk_fail_alloc(TK_ERR_DXF_TEMP_LIST);
  uint32_t length = file_length(d->file);
  s->step = s->next_threshold = length / 20;
  dxf_seek(s, 0);
  if (d->file_kind == TK_FILE_BINARY_DXF) {
    // The sentinel line runs up to its zero byte.
    for (;;) {
      int c = file_getc(d->file);
      if (file_eof(d->file) || c == 0) break;
    }
  }
  header_set_defaults(d->header);
  d->header->handling = 1;
  d->header->acadver[0] = 0;
  for (size_t i = 0; i < DXF_PENDING_HEADER_NAMES; ++i)
    dxf_copy_text(s->pending_names[i], DXF_NAME_SIZE, kPendingDefaults[i]);
  s->text[0] = 0;
  s->group.length = 0;

  if (scan_sections(s, true, false) == Scan::Failed) {
    fail_sections(s);
    return 0;
  }
  // A file without a header names no release; it is read as the last record-layout one.
  if (d->version < 0 || d->version >= TK_VERSION_COUNT) {
    d->version = TK_VERSION_AC1009;
    s->unknown_version = 1;
  }
  publish(s);
  d->seed = d->header->handseed;
  tk_fail(TK_ERR_NONE);
  if (tk_state->progress) tk_state->progress(100, d->user_data);
  return tk_state->load_continue == 1 ? 1 : 0;
}

int16_t dxf_finish_scan(DxfState* s) {
  TkDrawing* d = s->drawing;
  if (!s->scan_waits) return d->reader_fault ? 0 : 1;
  s->scan_waits = 0;
  s->progress_quiet = 1;
  // The scan starts from no error, as the open's does: a scan that fails at the file's end
  // then names the section, not an error the walk passed over.
  const TkError before = tk_state->last_error;
  tk_fail(TK_ERR_NONE);
  bool ok = true;
  if (s->walk_reached_endsec) {
    dxf_seek(s, s->walk_resume);
  } else {
    // The walk stopped before the section's end, or has not run: the section is scanned as the
    // open scans it, its viewports found again.
    s->viewports.count = 0;
    dxf_seek(s, s->entities_start);
    s->names_only = 1;
    const bool scanned = scan_entities(s) != 0;
    s->names_only = 0;
    // Damage in the section ends the drawing there: the scan goes no further.
    if (!scanned) {
      ok = note_section_damage(s, TK_ERR_DXF_ENTITY);
      if (!ok) tk_fail(TK_ERR_DXF_ENTITY);
      s->progress_quiet = 0;
      d->progress_end = s->entities_end;
      if (!ok) {
        d->reader_fault = tk_state->last_error;
        return 0;
      }
      tk_fail(before);
      return tk_state->load_continue == 1 ? 1 : 0;
    }
  }
  if (ok) {
    // The loop goes on where the scan of the entities would have left it.
    std::memcpy(s->text, "ENDSEC", 7);
    s->group.code = 0;
    s->group.length = 6;
    ok = scan_sections(s, false, true) != Scan::Failed;
  }
  s->progress_quiet = 0;
  d->progress_end = s->entities_end;
  if (!ok) {
    d->reader_fault = tk_state->last_error ? tk_state->last_error : TK_ERR_DXF_ENTITY;
    return 0;
  }
  tk_fail(before);
  return tk_state->load_continue == 1 ? 1 : 0;
}

namespace {

int16_t seek_table(TkDrawing* d, int kind) {
  DxfState* s = dxf_state(d);
  if (!s) return 0;
  if (s->first_record[kind]) dxf_seek(s, s->first_record[kind]);
  return 1;
}

}  // namespace

int16_t dxf_rewind_vports(TkDrawing* d) { return seek_table(d, DXF_VPORT); }
int16_t dxf_rewind_views(TkDrawing* d) { return seek_table(d, DXF_VIEW); }
int16_t dxf_rewind_ucs(TkDrawing* d) { return seek_table(d, DXF_UCS); }
int16_t dxf_rewind_styles(TkDrawing* d) { return seek_table(d, DXF_STYLE); }
int16_t dxf_rewind_appids(TkDrawing* d) { return seek_table(d, DXF_APPID); }
int16_t dxf_rewind_ltypes(TkDrawing* d) { return seek_table(d, DXF_LTYPE); }
int16_t dxf_rewind_layers(TkDrawing* d) { return seek_table(d, DXF_LAYER); }
int16_t dxf_rewind_dimstyles(TkDrawing* d) { return seek_table(d, DXF_DIMSTYLE); }
// A file without the BLOCK_RECORD table (or with an empty one) has none to read: a read from
// where the file stands would take the records of the next section (a polyline's million groups)
// for the table's.
int16_t dxf_seek_block_records(TkDrawing* d) {
  const DxfState* s = dxf_state(d);
  return s && s->first_record[DXF_BLOCK_RECORD] ? seek_table(d, DXF_BLOCK_RECORD) : 0;
}

int16_t dxf_seek_classes(TkDrawing* d) {
  DxfState* s = dxf_state(d);
  if (!s) return 0;
  // A CLASSES section may stand after the entities.
  if (s->classes_position == 0 && !dxf_finish_scan(s)) return 0;
  // Without a CLASSES section there is nothing to read: the class reader finds ENDSEC or the end.
  dxf_seek(s, s->classes_position ? s->classes_position : file_length(d->file));
  return 1;
}

int16_t dxf_rewind_objects(TkDrawing* d) {
  DxfState* s = dxf_state(d);
  if (!s || !dxf_finish_scan(s)) return 0;
  dxf_seek(s, s->objects_start ? s->objects_start : file_length(d->file));
  return 1;
}

int16_t dxf_rewind_entities(TkDrawing* d) {
  DxfState* s = dxf_state(d);
  if (!s) return 0;
  s->in_block = 0;
  dxf_seek(s, s->entities_start ? s->entities_start : file_length(d->file));
  return 1;
}

int16_t dxf_begin_blocks(TkDrawing* d) {
  DxfState* s = dxf_state(d);
  if (!s) return 0;
  s->blocks.next = 0;
  s->block_headers_read = 0;
  s->block_names_used = 0;
  s->block_cursor = 0;
  dxf_seek(s, s->blocks_start);
  return 1;
}
