#!/usr/bin/env python3
"""Writes platform/UnicodeTables.inc: one byte of properties per code point, as a two-stage
table, from the Unicode Character Database that Debian's unicode-data package installs.

    python3 tools/unicode-tables.py [UCD_FOLDER] > platform/UnicodeTables.inc

The byte (see platform/Utf8Text.cpp):
  bits 0-3  Grapheme_Cluster_Break (UAX #29), in the order of GRAPHEME_BREAKS below
  bit 4     Extended_Pictographic
  bits 5-6  columns the character takes in a row of fixed cells: 0 for combining marks
            (General_Category Mn, Me), format characters (Cf) and the vowels and finals of
            conjoining Hangul; 2 for East_Asian_Width W and F; else 1
  bit 7     drawn only through a shaper: letters of right-to-left and of complex scripts,
            whose glyphs depend on their neighbours
"""
import os
import re
import sys

UCD = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
CODE_POINTS = 0x110000
BLOCK = 128

GRAPHEME_BREAKS = ["Other", "CR", "LF", "Control", "Extend", "ZWJ", "Regional_Indicator", "Prepend",
                   "SpacingMark", "L", "V", "T", "LV", "LVT"]

# Scripts whose letters take their form, order or place from their neighbours.
SHAPED_SCRIPTS = {
    "Arabic", "Hebrew", "Syriac", "Thaana", "Nko", "Samaritan", "Mandaic", "Devanagari", "Bengali",
    "Gurmukhi", "Gujarati", "Oriya", "Tamil", "Telugu", "Kannada", "Malayalam", "Sinhala", "Thai", "Lao",
    "Tibetan", "Myanmar", "Khmer", "Mongolian", "Tai_Le", "New_Tai_Lue", "Buginese", "Tai_Tham",
    "Balinese", "Sundanese", "Batak", "Lepcha", "Ol_Chiki", "Javanese", "Cham", "Tai_Viet",
    "Meetei_Mayek", "Tagalog", "Hanunoo", "Buhid", "Tagbanwa", "Limbu", "Syloti_Nagri", "Saurashtra",
    "Kayah_Li", "Rejang", "Chakma", "Sharada", "Takri", "Khojki", "Tirhuta", "Siddham", "Modi",
    "Grantha", "Newa", "Ahom", "Dogra", "Nandinagari", "Zanabazar_Square", "Soyombo", "Masaram_Gondi",
    "Gunjala_Gondi", "Hanifi_Rohingya", "Adlam", "Kharoshthi", "Brahmi", "Kaithi", "Mahajani",
    "Sora_Sompeng", "Khudawadi", "Bhaiksuki", "Marchen", "Makasar", "Yezidi", "Sogdian", "Old_Uyghur",
    "Manichaean", "Psalter_Pahlavi", "Dives_Akuru", "Kawi",
}


def ranges(path, field=1):
    """(first, last, value) of each data line of a UCD file."""
    with open(path, encoding="utf-8") as data:
        for line in data:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = [part.strip() for part in line.split(";")]
            span = parts[0].split("..")
            first = int(span[0], 16)
            last = int(span[-1], 16)
            yield first, last, parts[field]


def main():
    grapheme = [0] * CODE_POINTS
    for first, last, value in ranges(os.path.join(UCD, "auxiliary", "GraphemeBreakProperty.txt")):
        index = GRAPHEME_BREAKS.index(value)
        for code in range(first, last + 1):
            grapheme[code] = index

    pictographic = [False] * CODE_POINTS
    for first, last, value in ranges(os.path.join(UCD, "emoji", "emoji-data.txt")):
        if value == "Extended_Pictographic":
            for code in range(first, last + 1):
                pictographic[code] = True

    # Unlisted code points are N, except the blocks the file's header names as W by default.
    wide = [False] * CODE_POINTS
    for first, last in [(0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF), (0x20000, 0x2FFFD),
                        (0x30000, 0x3FFFD)]:
        for code in range(first, last + 1):
            wide[code] = True
    for first, last, value in ranges(os.path.join(UCD, "EastAsianWidth.txt")):
        for code in range(first, last + 1):
            wide[code] = value in ("W", "F")

    zero_width = [False] * CODE_POINTS
    shaped = [False] * CODE_POINTS
    with open(os.path.join(UCD, "UnicodeData.txt"), encoding="utf-8") as data:
        previous = None
        for line in data:
            fields = line.split(";")
            code = int(fields[0], 16)
            category = fields[2]
            bidi = fields[4]
            span = [code]
            if fields[1].endswith(", Last>") and previous is not None:
                span = range(previous + 1, code + 1)
            for each in span:
                zero_width[each] = category in ("Mn", "Me", "Cf")
                shaped[each] = shaped[each] or bidi in ("R", "AL")
            previous = code
    for first, last, value in ranges(os.path.join(UCD, "Scripts.txt")):
        if value in SHAPED_SCRIPTS:
            for code in range(first, last + 1):
                shaped[code] = True

    properties = bytearray(CODE_POINTS)
    for code in range(CODE_POINTS):
        columns = 1
        if zero_width[code] or GRAPHEME_BREAKS[grapheme[code]] in ("V", "T"):
            columns = 0
        elif wide[code]:
            columns = 2
        properties[code] = (grapheme[code] | (0x10 if pictographic[code] else 0) | (columns << 5) |
                            (0x80 if shaped[code] else 0))

    blocks = {}
    stage1 = []
    stage2 = []
    for start in range(0, CODE_POINTS, BLOCK):
        block = bytes(properties[start:start + BLOCK])
        if block not in blocks:
            blocks[block] = len(blocks)
            stage2.append(block)
        stage1.append(blocks[block])

    version = "unknown"
    with open(os.path.join(UCD, "ReadMe.txt"), encoding="utf-8") as readme:
        match = re.search(r"Version (\d+\.\d+\.\d+)", readme.read())
        if match:
            version = match.group(1)

    out = sys.stdout
    out.write("// Generated by tools/unicode-tables.py from the Unicode Character Database %s: do not edit.\n"
              % version)
    out.write("// kPropertyBlock[code >> 7] names the block of 128 properties that holds code's.\n")
    out.write("constexpr int kPropertyBlockBits = 7;\n")
    out.write("constexpr std::uint16_t kPropertyBlock[%d] = {\n" % len(stage1))
    for start in range(0, len(stage1), 16):
        out.write("    " + ", ".join(str(value) for value in stage1[start:start + 16]) + ",\n")
    out.write("};\n")
    out.write("constexpr std::uint8_t kProperties[%d][%d] = {\n" % (len(stage2), BLOCK))
    for block in stage2:
        out.write("    {\n")
        for start in range(0, BLOCK, 16):
            out.write("        " + ", ".join(str(value) for value in block[start:start + 16]) + ",\n")
        out.write("    },\n")
    out.write("};\n")


if __name__ == "__main__":
    main()
