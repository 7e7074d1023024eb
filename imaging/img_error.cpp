// Texts of the imaging library's error numbers, for the messages the application shows.
#include "img_core.h"

// Returns a string literal for each code, so the pointer stays valid for the program's life, must
// not be freed and is never null. The switch is on a plain integer, so a new code added without a
// case compiles quietly and gets the fallback text.
const char* img_error_text(int32_t code) {
  switch (code) {
    case IMG_OK: return "No error";
    case IMG_ERR_NO_IMAGE: return "No image";
    case IMG_ERR_OPEN: return "The file cannot be opened";
    case IMG_ERR_READ: return "The file cannot be read";
    case IMG_ERR_UNKNOWN_FORMAT: return "The file is not a raster format the imaging library knows";
    case IMG_ERR_CORRUPT: return "The raster file is truncated or damaged";
    // eps_read takes this code from the PostScript part as a cue to try the TIFF or WMF preview,
    // so it reaches the caller only when these give no picture either.
    case IMG_ERR_UNSUPPORTED: return "The raster file uses a variant the imaging library cannot decode";
    case IMG_ERR_TOO_LARGE: return "The image is larger than the program opens";
    // Pages count from 0: dcx_read accepts 0 to 2 for a three-page file and returns this for -1 or
    // 3.
    case IMG_ERR_NO_PAGE: return "The page does not exist in the file";
    case IMG_ERR_WRITE: return "The file cannot be written";
    case IMG_ERR_CANNOT_WRITE: return "The imaging library cannot write this file format";
    case IMG_ERR_DEPTH: return "The file format cannot hold the colour depth of this image";
    case IMG_ERR_ARGUMENT: return "Invalid size, rectangle, angle or mode";
    case IMG_ERR_CALS_HEADER: return "A CALS header field is missing or malformed";
    case IMG_ERR_NO_CLIPBOARD: return "The clipboard holds no image";
    case IMG_ERR_CALS_SIZE: return "The CALS pixel count disagrees with the image data";
    case IMG_ERR_HANDLE: return "Invalid image handle";
    case IMG_ERR_NO_HANDLES: return "Too many images are open";
    case IMG_ERR_NO_SCANNER: return "No scanner source is available";
    case IMG_ERR_SCANNER: return "The scanner did not deliver an image";
    case IMG_ERR_DEVICE: return "The image cannot be drawn on this device";
    case IMG_ERR_UNDOCUMENTED:
      return "The imaging library does not support this file format: no public description of it exists";
    case IMG_ERR_SIZE_BEYOND_DATA: return "The image size the file states is more than its data can hold";
    case IMG_ERR_STOPPED: return "The image's load was stopped";
  }
  // Reached by any value without a case above.
  return "Unknown imaging error";
}
