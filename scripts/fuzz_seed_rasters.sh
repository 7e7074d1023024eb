#!/usr/bin/env bash
# Seed rasters for the imaging fuzz targets, written by other programs (libtiff's tools and
# ImageMagick) in the layouts they offer, and TIFFs whose declared size dwarfs their data.
# Written into the folder given; never kept in the repository. Usage: fuzz_seed_rasters.sh FOLDER
set -uo pipefail  # a variant a tool cannot write is left out, not fatal
out=$1
mkdir -p "$out"
cd "$out" || exit 1
convert -size 97x61 gradient:black-white -depth 8 grey.png
convert -size 97x61 plasma:fractal -seed 7 -depth 8 rgb.png 2>/dev/null ||
  convert -size 97x61 gradient:red-blue rgb.png
convert grey.png -threshold 50% -type bilevel bw.png

# TIFF by ImageMagick: depths, compressions, strips, tiles, planar layouts, predictors, orientation.
convert rgb.png -depth 16 tiff:rgb16.tif
convert grey.png -depth 16 tiff:grey16.tif
convert bw.png -compress Group4 tiff:g4.tif
convert bw.png -compress Fax tiff:g3.tif
convert rgb.png -compress JPEG tiff:jpeg.tif
convert rgb.png -compress Zip -define tiff:predictor=2 tiff:zip_pred.tif
convert rgb.png -compress LZW -define tiff:predictor=2 tiff:lzw_pred.tif
convert rgb.png -interlace Plane -compress LZW tiff:planar.tif
convert rgb.png -define tiff:tile-geometry=16x16 tiff:tiled.tif
convert rgb.png -define tiff:rows-per-strip=1 tiff:rows1.tif
convert rgb.png -orient BottomRight tiff:orient.tif
convert rgb.png -type Palette tiff:palette.tif
convert rgb.png -colorspace CMYK tiff:cmyk.tif
convert rgb.png -alpha set -channel A -evaluate set 50% tiff:alpha.tif
convert rgb.png rgb.png grey.png tiff:multi.tif
convert rgb.png -depth 32 -define quantum:format=floating-point tiff:float.tif 2>/dev/null || true

# TIFF by libtiff's tiffcp: its own tilings, strip sizes, compressions and fill orders.
tiffcp -t -w 16 -l 16 rgb16.tif tiffcp_tiled16.tif
tiffcp -s -r 1 -c lzw:2 rgb16.tif tiffcp_rows1_lzw.tif
tiffcp -c zip:2 -p separate tiled.tif tiffcp_separate_zip.tif
tiffcp -c packbits g4.tif tiffcp_packbits.tif
tiffcp -c g3:2d:fill g4.tif tiffcp_g3_2d.tif
tiffcp -f lsb2msb -c g4 g4.tif tiffcp_lsb.tif
tiffcp -B g4.tif tiffcp_bigendian.tif
tiffcp -8 rgb16.tif tiffcp_bigtiff.tif 2>/dev/null || true

# Other formats the library reads, as ImageMagick writes them.
for f in bmp gif pcx jpg tga sun xpm xbm xwd psd pict dcx ico pnm; do
  convert rgb.png "rgb.$f" 2>/dev/null || true
done
convert bw.png -compress Group4 bw_fax.pdf 2>/dev/null || true

# TIFFs that declare far more than they hold: a huge image over a strip of a few bytes, stripped
# and tiled, uncompressed and compressed (what a viewer must refuse before it allocates).
/usr/bin/python3 - <<'PY'
import struct
def tiff(name, width, height, bps, spp, compression, tiled):
    entries = []
    def e(tag, typ, count, value):
        entries.append((tag, typ, count, value))
    data = b"\x00" * 16
    e(256, 4, 1, width); e(257, 4, 1, height)
    e(258, 3, 1, bps); e(259, 3, 1, compression)
    e(262, 3, 1, 1 if spp == 1 else 2)
    e(277, 3, 1, spp)
    if tiled:
        e(322, 4, 1, 256); e(323, 4, 1, 256)
        e(324, 4, 1, 8); e(325, 4, 1, len(data))
    else:
        e(273, 4, 1, 8); e(278, 4, 1, height); e(279, 4, 1, len(data))
    entries.sort()
    head = b"II*\x00" + struct.pack("<I", 8 + len(data))
    ifd = struct.pack("<H", len(entries))
    for tag, typ, count, value in entries:
        v = struct.pack("<HH", value, 0) if typ == 3 else struct.pack("<I", value)
        ifd += struct.pack("<HHI", tag, typ, count) + v
    ifd += struct.pack("<I", 0)
    open(name, "wb").write(head + data + ifd)
tiff("huge_strip_raw.tif", 100000, 100000, 8, 3, 1, False)
tiff("huge_strip_lzw.tif", 100000, 100000, 8, 3, 5, False)
tiff("huge_tiled_deflate.tif", 65536, 65536, 16, 4, 8, True)
tiff("huge_bilevel_g4.tif", 1000000, 1000000, 1, 1, 4, False)
PY
rm -f grey.png rgb.png bw.png
ls | wc -l
