// Path composition and text rewrites for the locators and the text hook, every one bounded by
// the buffer it fills.
#include "vector/model/LocatorPaths.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The colon counts as a separator, so "C:plan.dwg" splits into "C:" and "plan.dwg".
bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool Fits(const std::string& s, char* out, size_t size) {
  if (size == 0) return false;
  // The terminator takes a byte as well, so a buffer of 256 bytes holds at most 255 characters.
  if (s.size() >= size) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace

bool JoinPath(char* out, size_t size, std::initializer_list<const char*> parts) {
  std::string s;
  for (const char* p : parts)
    if (p) s += p;
  return Fits(s, out, size);
}

const char* FileNamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (IsSeparator(*p)) name = p + 1;
  return name;
}

bool DirectoryPart(const char* path, char* out, size_t size) {
  // FileNamePart points into path itself, so the difference is the length of the directory. A path
  // without a separator gives an empty directory and still succeeds.
  return Fits(std::string(path, size_t(FileNamePart(path) - path)), out, size);
}

bool FileTitle(const char* path, char* out, size_t size) {
  std::string name = FileNamePart(path);
  // The directory is already gone, so a dot in a folder name cannot cut the title. "a.b.shx" gives
  // "a.b"; a name without a dot stays whole.
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return Fits(name, out, size);
}

void ToBackslashes(char* path) {
  for (char* p = path; *p; ++p)
    if (*p == '/') *p = '\\';
}

const char* SubstituteShapeFont(int16_t codepage) {
  return codepage == 0 || codepage == 12 ? "DWG_OEM.SHX" : "DWG_ANSI.SHX";
}

const char* TrueTypeFaceAlias(const char* face) {
  if (std::strcmp(face, "CommercialPi BT") == 0) return "Commercial Pi BT";
  if (std::strcmp(face, "UniversalMath1 BT") == 0) return "Universal Math 1 BT";
  return face;
}

bool FontValueNamesFace(const char* value_name, const char* face) {
  // An empty face would be the beginning of every value, so it matches none.
  return *face && std::strncmp(value_name, face, std::strlen(face)) == 0;
}

bool FontValueIsFace(const char* value_name, const char* face) {
  if (!FontValueNamesFace(value_name, face)) return false;
  // The prefix test has shown the value to be at least as long as the face, so rest points at its
  // terminator at the furthest.
  const char* rest = value_name + std::strlen(face);
  return !*rest || (rest[0] == ' ' && rest[1] == '(');
}

bool XrefBesideDrawing(const char* drawing_path, const char* name, char* out, size_t size) {
  std::string dir(drawing_path, size_t(FileNamePart(drawing_path) - drawing_path));
  return Fits(dir + FileNamePart(name), out, size);
}

bool XrefRelativeToDrawing(const char* drawing_path, const char* name, char* out, size_t size) {
  std::string dir(drawing_path, size_t(FileNamePart(drawing_path) - drawing_path));
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
  if (*name == '\\' || *name == '/') ++name;
  return Fits(dir + name, out, size);
}

void RewriteMtextHeights(char* text, size_t capacity) {
  if (capacity == 0) return;
  // The length is bounded by capacity, so a buffer filled without a terminator is not read past
  // its end.
  std::string s(text, strnlen(text, capacity));
  size_t j = s.find("{\\H");
  if (j != std::string::npos) {
    std::string t = s.substr(0, j) + "  ";
    // The blanks after the first caret behind the group are taken out, two if there are two, else
    // one: "{\H1;A^  B" becomes "  {\H1;A^B", as long as before. With no such caret the text grows
    // by two.
    size_t k = s.find("^  ", j);
    size_t dropped = 2;
    if (k == std::string::npos) {
      k = s.find("^ ", j);
      dropped = 1;
    }
    if (k != std::string::npos)
      t += s.substr(j, k - j + 1) + s.substr(k + 1 + dropped);
    else
      t += s.substr(j);
    s = t;
  }
  if (s.size() < capacity) std::memcpy(text, s.c_str(), s.size() + 1);
}

double FitWidthFactor(double width_factor, const double p[2], const double a[2],
                      const double b[2]) {
  double along = std::hypot(p[0] - a[0], p[1] - a[1]);
  double box = std::hypot(b[0] - a[0], b[1] - a[1]);
  if (box == 0) return width_factor;
  double r = along / box;
  // With a = (0,0), b = (10,0) and p = (15,0) the ratio is 1.5, and a factor of 0.8 becomes 1.2.
  return std::fabs(r) > 0.1 && std::fabs(r) < 10 ? width_factor * r : width_factor;
}

void SnapDevicePoint(double x, double y, double lower_left_x, double lower_left_y, double scale,
                     double device_height, int32_t out[2]) {
  // Converting a double outside the range of int32_t is undefined, so such values stop at the
  // limits. The negated comparison also catches a NaN, which gives INT32_MIN.
  auto clamp = [](double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return int32_t(v);
  };
  out[0] = clamp((x - lower_left_x) * scale + 0.5);
  out[1] = clamp(device_height - (y - lower_left_y) * scale + 0.5);
}
