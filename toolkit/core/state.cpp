// The toolkit's global state: start-up (buffers, tolerances, the init data with its code-page
// tables and built-in font tables), shutdown, and the helpers that only need the state. The
// readers, drawings and display keep their own records; this file only owns what start-up made.
#include "toolkit/core/state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/core/codepage_names.h"
#include "toolkit/core/font.h"
#include "toolkit/core/initdata.h"
#include "toolkit/core/matrix.h"
#include "toolkit/core/mem.h"

// Builds and tears down the one TkState record reached through tk_state, and holds the code-page,
// file-search and name-comparison helpers. Callbacks for the init data are parked in app_hooks
// first, because the record may not exist yet; tk_init_core copies them over, allocates the
// buffers, reads fonts and code pages through InitSource and undoes its work when a step fails.
// tk_state is null before a start and again after a failed one or a shutdown, and codepages_loaded
// gates the lookups in the code-page tables.
TkState* tk_state = nullptr;

namespace {

// The application's values, kept until start-up copies them into the state.
struct AppHooks {
  // Required for a start with hooks: without it, or when it returns 0, the start fails before
  // anything is read.
  TkInitOpenFn open;
  TkInitGetcFn getc;
  TkInitReadFn read;
  TkInitCloseFn close;
  TkErrorCallback error;
} app_hooks;

// One source of init-data bytes: the hooks or a file through the file layer.
struct InitSource {
  bool hooks;
  TkFile* file;

  // Succeeds only when all n bytes arrived; after a failure the buffer may be partly filled.
  // Asking for 10 bytes from a hook that hands out at most 4 takes three calls, giving 4, 4 and 2.
  bool read(void* buffer, size_t n) {
    if (n == 0) return true;
    if (hooks) {
      // A hook may hand out less than asked (a stream in pieces); only nothing means the end.
      auto* out = static_cast<uint8_t*>(buffer);
      while (n > 0) {
        size_t got = tk_state->init_read ? tk_state->init_read(out, n) : 0;
        // A count above n would make the subtraction below wrap around, so it ends the read as
        // well.
        if (got == 0 || got > n) return false;
        out += got;
        n -= got;
      }
      return true;
    }
    return file_read(buffer, 1, n, file) == n;
  }
  // The end of the data is -1, which keeps it apart from the zero byte that closes the banner.
  int getc() {
    if (hooks) return tk_state->init_getc ? tk_state->init_getc() : -1;
    int c = file_getc(file);
    return file_eof(file) ? -1 : c;
  }
  bool u16(uint16_t* out) {
    uint8_t b[2];
    if (!read(b, 2)) return false;
    *out = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
  }
  // Little-endian values read in one go and turned around in place.
  bool u16_array(uint16_t* out, size_t n) {
    // Each pass fetches both bytes of element i before storing that element, so this works on
    // either byte order: 34 12 becomes 0x1234.
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    if (!read(bytes, 2 * n)) return false;
    for (size_t i = 0; i < n; ++i)
      out[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return true;
  }
  bool u32(uint32_t* out) {
    uint8_t b[4];
    if (!read(b, 4)) return false;
    *out = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
  }
};

// Runs over all pages, not just those loaded, so it also clears up after a read that broke off in
// the middle. The reverse tables are built later by tk_codepage_code_of, but are derived from the
// page's lists and go with them.
void free_codepages(TkState* s) {
  for (size_t i = 0; i < TK_CODEPAGE_COUNT; ++i) {
    mem_free(s->codepage_single[i]);
    mem_free(s->codepage_double_codes[i]);
    mem_free(s->codepage_double_values[i]);
    s->codepage_single[i] = nullptr;
    s->codepage_double_codes[i] = nullptr;
    s->codepage_double_values[i] = nullptr;
    s->codepage_double_count[i] = 0;
    mem_free(s->codepage_reverse[i]);
    s->codepage_reverse[i] = nullptr;
  }
  s->codepages_loaded = 0;
}

void free_font_tables(TkState* s) {
  for (size_t i = 0; i < TK_BUILTIN_FONTS; ++i) {
    mem_free(s->font_index[i]);
    mem_free(s->font_data[i]);
    s->font_index[i] = nullptr;
    s->font_data[i] = nullptr;
    s->font_data_size[i] = 0;
  }
}

// Reads one font's index (code, offset pairs into 8-byte entries) and definition bytes.
TkError read_font(InitSource& in, size_t font) {
  TkState* s = tk_state;
  uint16_t entries = tk_builtin_font_entries[font];
  // The index comes before the definitions, 6 bytes an entry in the data, and is widened to whole
  // TkShapeIndexEntry records here.
  for (uint16_t i = 0; i < entries; ++i) {
    TkShapeIndexEntry e{};
    uint32_t offset = 0;
    if (!in.u16(&e.code) || !in.u32(&offset)) return TK_ERR_OPEN_INIT_FILE;
    // Needs font_data_size set beforehand. With 100 definition bytes, offset 99 passes and 100 is
    // refused.
    if (offset >= s->font_data_size[font]) return TK_ERR_INIT_FILE_VERSION;
    e.offset = offset;
    std::memcpy(s->font_index[font] + i * sizeof(TkShapeIndexEntry), &e, sizeof e);
  }
  if (!in.read(s->font_data[font], s->font_data_size[font])) return TK_ERR_OPEN_INIT_FILE;
  return TK_ERR_NONE;
}

TkError read_codepages(InitSource& in) {
  TkState* s = tk_state;
  uint16_t pages = 0;
  if (!in.u16(&pages)) return TK_ERR_OPEN_INIT_FILE;
  // Fewer pages than the tables hold are accepted, and the rest keep null tables; more would run
  // past the arrays.
  if (pages > TK_CODEPAGE_COUNT) return TK_ERR_INIT_FILE_VERSION;
  for (uint16_t p = 0; p < pages; ++p) {
    s->codepage_single[p] = static_cast<uint16_t*>(mem_alloc(256 * sizeof(uint16_t)));
    if (!s->codepage_single[p]) return TK_ERR_CODEPAGE_BUFFER;
    if (!in.u16_array(s->codepage_single[p], 256)) return TK_ERR_OPEN_INIT_FILE;
    uint32_t count = 0;
    if (!in.u32(&count)) return TK_ERR_OPEN_INIT_FILE;
    if (count > TK_INITDATA_MAX_DOUBLE_CODES) return TK_ERR_INIT_FILE_VERSION;
    if (count == 0) continue;
    s->codepage_double_codes[p] = static_cast<uint16_t*>(mem_alloc(count * sizeof(uint16_t)));
    if (!s->codepage_double_codes[p]) return TK_ERR_CODEPAGE_BUFFER;
    s->codepage_double_values[p] = static_cast<uint16_t*>(mem_alloc(count * sizeof(uint16_t)));
    if (!s->codepage_double_values[p]) return TK_ERR_CODEPAGE_BUFFER;
    // Set once both lists exist, because the lookups use the count alone to decide whether to read
    // them.
    s->codepage_double_count[p] = count;
    uint16_t* lists[2] = {s->codepage_double_codes[p], s->codepage_double_values[p]};
    for (uint16_t* list : lists)
      if (!in.u16_array(list, count)) return TK_ERR_OPEN_INIT_FILE;
  }
  return TK_ERR_NONE;
}

// Reads the whole init data; on failure everything it allocated is freed again.
TkError read_init_data(const char* init_file, bool hooks) {
  // The order of the data is fixed: banner, definition size of each font, index and definitions
  // font by font, then the code pages. Each step runs only while error is unset, so the first
  // failure is the one returned.
  TkState* s = tk_state;
  InitSource in{hooks, nullptr};
  if (hooks) {
    if (!s->init_open || !s->init_open()) return TK_ERR_OPEN_INIT_FILE;
  } else {
    in.file = file_open(init_file);
    if (!in.file) return TK_ERR_OPEN_INIT_FILE;
  }
  TkError error = TK_ERR_NONE;
  for (size_t f = 0; f < TK_BUILTIN_FONTS && !error; ++f) {
    s->font_index[f] =
        static_cast<uint8_t*>(mem_alloc(tk_builtin_font_entries[f] * sizeof(TkShapeIndexEntry)));
    // tk_init_core puts an error code in last_error before the call; with none there, a failed
    // allocation would pass for success.
    if (!s->font_index[f]) error = s->last_error;
  }
  if (!error) {
    // The banner names the layout; one that does not end in "G" is some other data.
    char banner[TK_INITDATA_MAX_BANNER];
    // The loop stops at the closing zero, at the end of the data or when the array is full.
    // Afterwards c tells them apart: 0, negative, or a character that found no room, which means
    // the banner is too long and is refused.
    size_t n = 0;
    int c;
    while ((c = in.getc()) > 0 && n + 1 < sizeof banner) banner[n++] = static_cast<char>(c);
    if (c < 0) error = TK_ERR_OPEN_INIT_FILE;
    else if (c != 0 || n == 0 || banner[n - 1] != 'G') error = TK_ERR_INIT_FILE_VERSION;
  }
  // Two values that carry our block sizes: the built-in fonts' definition bytes.
  for (size_t f = 0; f < TK_BUILTIN_FONTS && !error; ++f) {
    uint32_t size = 0;
    if (!in.u32(&size)) error = TK_ERR_OPEN_INIT_FILE;
    else if (size == 0 || size > TK_INITDATA_MAX_FONT_DATA) error = TK_ERR_INIT_FILE_VERSION;
    else s->font_data_size[f] = size;
  }
  for (size_t f = 0; f < TK_BUILTIN_FONTS && !error; ++f) {
    s->font_data[f] = static_cast<uint8_t*>(mem_alloc(s->font_data_size[f]));
    if (!s->font_data[f]) error = s->last_error;
  }
  for (size_t f = 0; f < TK_BUILTIN_FONTS && !error; ++f) error = read_font(in, f);
  if (!error) error = read_codepages(in);
  if (hooks) {
    if (s->init_close) s->init_close();
  } else {
    file_close(in.file);
  }
  if (error) {
    free_codepages(s);
    free_font_tables(s);
    return error;
  }
  // Set last, so the lookups do not work on half-read tables.
  s->codepages_loaded = 1;
  return TK_ERR_NONE;
}

void free_state_buffers(TkState* s) {
  uint8_t** buffers[] = {&s->xdata_write_buffer, &s->xdata_read_buffer, &s->write_buffer,
                         &s->read_buffer, &s->small_buffer};
  for (uint8_t** b : buffers) {
    mem_free(*b);
    *b = nullptr;
  }
}

bool file_exists(const char* path) {
  TkFile* f = file_open(path);
  if (!f) return false;
  file_close(f);
  return true;
}

// Upper-cases a to z alone, whatever the locale; bytes from 128 up come back unchanged.
int fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace

// The four init-data setters only fill app_hooks, so they have to come before tk_init_core and do
// not change a toolkit already running. The values stay for later starts.
void tk_set_initdata_open_callback(TkInitOpenFn fn) { app_hooks.open = fn; }
void tk_set_initdata_getc_callback(TkInitGetcFn fn) { app_hooks.getc = fn; }
void tk_set_initdata_read_callback(TkInitReadFn fn) { app_hooks.read = fn; }
void tk_set_initdata_close_callback(TkInitCloseFn fn) { app_hooks.close = fn; }
void tk_set_error_callback(TkErrorCallback fn) {
  app_hooks.error = fn;
  // A toolkit already started reports through it from now on too.
  if (tk_state) tk_state->error_callback = fn;
}

// With both a file name and use_hooks, the hooks are used. Once the arguments pass, a running
// toolkit is shut down first, so its installed readers and its font and progress callbacks are
// lost even if the new start fails; app_hooks survive. A failure from there on leaves tk_state
// null, with the reason in status.
int16_t tk_init_core(const char* init_file, uint16_t use_hooks, uint16_t* status) {
  uint16_t ignored;
  if (!status) status = &ignored;
  if (!init_file && !use_hooks) {
    *status = TK_ERR_INIT_DATA_REQUIRED;
    return 0;
  }
  if (tk_state) tk_shutdown_core();
  auto* s = static_cast<TkState*>(mem_alloc(sizeof(TkState)));
  if (!s) {
    *status = TK_ERR_STATE_ALLOC;
    return 0;
  }
  // Cleared, unlike the original record: a field nobody has set yet reads as null, never as
  // whatever the allocator left there.
  std::memset(s, 0, sizeof *s);
  tk_matrix_identity(s->view_matrix);
  // Has to be set before the init data is read, since InitSource and the table readers work on
  // tk_state, not on a parameter.
  tk_state = s;
  s->init_open = app_hooks.open;
  s->init_getc = app_hooks.getc;
  s->init_read = app_hooks.read;
  s->init_close = app_hooks.close;
  s->error_callback = app_hooks.error;
  s->find_shape_font = tk_find_file;
  // The state is allocated before mem_start and freed after mem_stop on each way out; keep that
  // nesting.
  mem_start();

  // The small buffer is used unchecked later on, so a start without it is no start at all.
  s->small_buffer = static_cast<uint8_t*>(mem_alloc(TK_SMALL_BUFFER_SIZE));
  if (!s->small_buffer) {
    if (s->error_callback) s->error_callback(2);
    *status = TK_ERR_VM_TEMP_MEMORY;
    mem_stop();
    mem_free(s);
    tk_state = nullptr;
    return 0;
  }

  s->distance_tolerance = 5e-7;
  s->angle_tolerance = 8.726646259971647e-9;
  // The 6 is repeated in the fixed and exponent formats below, so change them together; they print
  // 1.5 as 1.500000 and 1.500000E+00.
  s->decimal_places = 6;
  std::strcpy(s->integer_format, "%6d");
  std::strcpy(s->fixed_format, "%.6f");
  std::strcpy(s->exponent_format, "%.6lE");
  s->large_value = 1e6;

  struct {
    TkError error;
    uint8_t** buffer;
    size_t size;
  } const buffers[] = {
      {TK_ERR_READ_BUFFER, &s->read_buffer, TK_READ_BUFFER_SIZE},
      {TK_ERR_WRITE_BUFFER, &s->write_buffer, TK_WRITE_BUFFER_SIZE},
      {TK_ERR_XDATA_READ_ALLOC, &s->xdata_read_buffer, TK_XDATA_READ_BUFFER_SIZE},
      {TK_ERR_XDATA_WRITE_ALLOC, &s->xdata_write_buffer, TK_XDATA_WRITE_BUFFER_SIZE},
  };
  TkError failure = TK_ERR_NONE;
  for (const auto& b : buffers) {
    s->last_error = b.error;
    *b.buffer = static_cast<uint8_t*>(mem_alloc(b.size));
    if (!*b.buffer) {
      failure = b.error;
      break;
    }
  }
  if (!failure) {
    // read_init_data returns this code when a font table cannot be allocated.
    s->last_error = TK_ERR_WRITE_BLOCKS;
    s->blob_chunk_size = 4096;
    failure = read_init_data(init_file, use_hooks != 0);
  }
  if (!failure) {
    s->last_error = TK_ERR_SHAPEFILE_SYSTEM;
    if (!font_list_init()) {
      // read_init_data cleans up only after its own failures; it has succeeded here, so its tables
      // must be freed.
      free_codepages(s);
      free_font_tables(s);
      failure = TK_ERR_SHAPEFILE_SYSTEM;
    }
  }
  if (failure) {
    free_state_buffers(s);
    mem_stop();
    mem_free(s);
    tk_state = nullptr;
    *status = static_cast<uint16_t>(failure);
    return 0;
  }

  s->last_error = TK_ERR_NONE;
  std::memset(s->failing_handle, 0, sizeof s->failing_handle);
  const uint16_t writer_flags[5] = {0, 0, 0, 0, 1};
  std::memcpy(s->writer_flags, writer_flags, sizeof writer_flags);
  std::memset(s->null_handle, 0, sizeof s->null_handle);
  const uint8_t seed[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  std::memcpy(s->default_handle_seed, seed, 8);
  std::memcpy(s->default_handle_seed_copy, seed, 8);
  std::strcpy(s->short_name_a, "dosa");
  std::strcpy(s->short_name_b, "TEXT");
  s->max_symbol_name = 26;
  s->name_case_mode = 0;
  s->save_scope = 0;
  s->extended_classes = 1;
  *status = TK_ERR_NONE;
  return 1;
}

// Does nothing without a state, so a second call is harmless. What hangs off the state goes first,
// then the record, and tk_state is cleared last, so the calls in between still find it.
void tk_shutdown_core() {
  TkState* s = tk_state;
  if (!s) return;
  if (s->codepages_loaded) free_codepages(s);
  free_state_buffers(s);
  font_list_free();
  free_font_tables(s);
  mem_stop();
  mem_free(s);
  tk_state = nullptr;
}

// Ignored before a start and forgotten by the next tk_init_core, as are the truetype and progress
// callbacks below.
void tk_set_find_shape_font_callback(TkFindFileFn fn) {
  if (tk_state) tk_state->find_shape_font = fn;
}

void tk_set_find_truetype_font_callback(TkFindTrueTypeFn fn) {
  if (tk_state) tk_state->find_truetype_font = fn;
}

void tk_set_load_progress_callback(TkProgressCallback fn) {
  if (tk_state) tk_state->progress = fn;
}

void tk_stop_load() {
  if (tk_state) tk_state->load_continue = 0;
}

void tk_find_file(const char* name, char* out, TkUserData) {
  char path[TK_PATH_MAX];
  std::snprintf(path, sizeof path, "%s", name);
  for (char* p = path; *p; ++p)
    if (*p == '/') *p = '\\';
  // Copies the full TK_PATH_MAX bytes, so out must be at least that large. Done before the search,
  // so the early returns leave a usable name.
  std::memcpy(out, path, sizeof path);
  if (std::strchr(path, '\\') || file_exists(path) || std::strchr(path, ':')) return;
  const char* search = std::getenv("ACAD");
  if (!search) return;
  while (*search) {
    const char* end = std::strchr(search, ';');
    size_t len = end ? static_cast<size_t>(end - search) : std::strlen(search);
    if (len > 0) {
      char candidate[TK_PATH_MAX];
      bool slash = search[len - 1] == '\\';
      int n = std::snprintf(candidate, sizeof candidate, "%.*s%s%s", static_cast<int>(len), search,
                            slash ? "" : "\\", path);
      // snprintf returns the length it wanted, so a value at or above the array size means a cut
      // path, which is passed over.
      if (n > 0 && static_cast<size_t>(n) < sizeof candidate && file_exists(candidate)) {
        std::memcpy(out, candidate, sizeof candidate);
        return;
      }
    }
    if (!end) break;
    search = end + 1;
  }
}

int16_t tk_codepage_index(const char* name, int16_t* index) {
  for (int16_t i = 0; i < static_cast<int16_t>(TK_CODEPAGE_COUNT); ++i) {
    if (tk_name_compare(name, tk_codepage_names[i]) == 0) {
      *index = i;
      return 1;
    }
  }
  return 0;
}

int16_t tk_codepage_map_char(int16_t page, uint16_t code, uint16_t* out) {
  *out = 0;
  TkState* s = tk_state;
  if (page < 2 || page >= static_cast<int16_t>(TK_CODEPAGE_COUNT) || !s || !s->codepages_loaded)
    return 0;
  if (code <= 255) {
    if (!s->codepage_single[page]) return 0;
    *out = s->codepage_single[page][code];
    return *out != 0;
  }
  // The scan does not rely on sorted codes; the first match counts.
  for (uint32_t i = 0; i < s->codepage_double_count[page]; ++i) {
    if (s->codepage_double_codes[page][i] == code) {
      *out = s->codepage_double_values[page][i];
      return 1;
    }
  }
  return 0;
}

namespace {

// The page's code of a value by its tables, as the reverse table holds it.
uint16_t search_code(const TkState* s, int16_t page, uint16_t value) {
  // Has to agree with build_reverse: 0 has no code, a single byte wins over a double-byte code,
  // and the first match is taken.
  if (value == 0) return 0;
  if (const uint16_t* single = s->codepage_single[page])
    for (uint16_t b = 128; b < 256; ++b)
      if (single[b] == value) return b;
  for (uint32_t i = 0; i < s->codepage_double_count[page]; ++i)
    if (s->codepage_double_values[page][i] == value) return s->codepage_double_codes[page][i];
  return 0;
}

// Filled from the back, so that the first of several codes of a value is the one kept.
uint16_t* build_reverse(const TkState* s, int16_t page) {
  // One entry for each 16-bit value, 128 KB in all, so a lookup needs no range check.
  auto* reverse = static_cast<uint16_t*>(mem_alloc(65536 * sizeof(uint16_t)));
  if (!reverse) return nullptr;
  std::memset(reverse, 0, 65536 * sizeof(uint16_t));
  for (uint32_t i = s->codepage_double_count[page]; i-- > 0;)
    reverse[s->codepage_double_values[page][i]] = s->codepage_double_codes[page][i];
  // Runs after the double codes so that single bytes overwrite them. If bytes 0x90 and 0xA0 share
  // a value, 0x90 is written last and kept. Bytes below 128 are left out, so a plain ASCII value
  // has a code only if a higher byte or a double code maps to it.
  if (const uint16_t* single = s->codepage_single[page])
    for (uint16_t b = 255; b >= 128; --b) reverse[single[b]] = b;
  reverse[0] = 0;  // a byte the page leaves unmapped is no code of the value 0
  return reverse;
}

}  // namespace

int16_t tk_codepage_code_of(int16_t page, uint16_t value, uint16_t* code) {
  *code = 0;
  TkState* s = tk_state;
  if (page < 2 || page >= static_cast<int16_t>(TK_CODEPAGE_COUNT) || !s || !s->codepages_loaded)
    return 0;
  // Built at the first question about a page and kept until the code pages are freed. After a
  // failed allocation the slot stays null and the next call tries again.
  if (!s->codepage_reverse[page]) s->codepage_reverse[page] = build_reverse(s, page);
  // Without the memory for the table the page's lists give the same answer, only slower.
  const uint16_t* reverse = s->codepage_reverse[page];
  *code = reverse ? reverse[value] : search_code(s, page, value);
  return *code != 0;
}

// Returns -1, 0 or 1, and a name sorts before a longer one that begins with it. Folding to upper
// case affects the order: '_' (95) comes behind 'B' (66), so A_ sorts after ab.
int tk_name_compare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = fold(static_cast<unsigned char>(*a));
    int y = fold(static_cast<unsigned char>(*b));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// Stops early where both names end. LAYER1 and layer2 are equal for n = 5, and n = 0 makes any two
// names equal.
int tk_name_compare_n(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    int x = fold(static_cast<unsigned char>(a[i]));
    int y = fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

void tk_str_upper(char* text) {
  for (; *text; ++text) *text = static_cast<char>(fold(static_cast<unsigned char>(*text)));
}

// The reverse of fold, again for ASCII letters only and in place.
void tk_str_lower(char* text) {
  for (; *text; ++text)
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}
