#!/usr/bin/python3
"""Adds a legacy 'kern' table to a TrueType font whose kerning lives only in GPOS.

FreeType's FT_Get_Kerning reads only the legacy 'kern' table, never GPOS. This flattens the
pair-adjustment lookups of the GPOS 'kern' feature (format 1 glyph pairs and format 2 class
pairs, horizontal advance only) into format 0 subtables, for the glyph pairs whose both glyphs
a character reaches through the cmap (glyphs reached only through substitutions are never drawn
by our text code). Each subtable holds at most 10,920 pairs so its 16-bit length stays exact;
FreeType adds up the subtables, so every pair sits in exactly one of them.

Run once when vendoring the font, with Debian's python3-fonttools:
    /usr/bin/python3 add_kern_table.py Jost_500Medium.ttf ../fonts/jost_medium.ttf

Only the 'kern' table is added; every other table is copied as it was and the head timestamp is
kept, so the output is reproducible. The result is read back and checked pair by pair.
"""

import sys

from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

MAX_PAIRS_PER_SUBTABLE = (0xFFFF - 14) // 6  # 6-byte header, 8-byte search header, 6 per pair


def kern_lookups(gpos):
    """The pair-adjustment lookups of the 'kern' feature, in lookup-list order."""
    indexes = set()
    for record in gpos.FeatureList.FeatureRecord:
        if record.FeatureTag == "kern":
            indexes.update(record.Feature.LookupListIndex)
    lookups = []
    for i in sorted(indexes):
        lookup = gpos.LookupList.Lookup[i]
        subtables = []
        for st in lookup.SubTable:
            if lookup.LookupType == 9:  # extension: unwrap
                if st.ExtensionLookupType != 2:
                    continue
                st = st.ExtSubTable
            elif lookup.LookupType != 2:
                continue
            subtables.append(st)
        lookups.append(subtables)
    return lookups


def x_advance(value):
    if value is None:
        return 0
    return getattr(value, "XAdvance", 0) or 0


def flatten(font, glyphs):
    """{(left, right): value} for the given glyph names, as a shaper applies the lookups: the
    first subtable of a lookup that matches a pair decides it; lookups add up."""
    gpos = font["GPOS"].table
    order = font.getGlyphOrder()
    total = {}
    for subtables in kern_lookups(gpos):
        decided = {}
        for st in subtables:
            covered = set(st.Coverage.glyphs)
            if st.Format == 1:
                for left, pair_set in zip(st.Coverage.glyphs, st.PairSet):
                    if left not in glyphs:
                        continue
                    for record in pair_set.PairValueRecord:
                        key = (left, record.SecondGlyph)
                        if record.SecondGlyph in glyphs and key not in decided:
                            decided[key] = x_advance(record.Value1)
            elif st.Format == 2:
                class1 = st.ClassDef1.classDefs
                class2 = st.ClassDef2.classDefs
                for left in covered & glyphs:
                    row = st.Class1Record[class1.get(left, 0)].Class2Record
                    for right in glyphs:
                        key = (left, right)
                        if key not in decided:
                            decided[key] = x_advance(row[class2.get(right, 0)].Value1)
        for key, value in decided.items():
            if value:
                total[key] = total.get(key, 0) + value
    return {k: v for k, v in total.items() if v}


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: add_kern_table.py <in.ttf> <out.ttf>")
    source, target = sys.argv[1], sys.argv[2]

    reader = TTFont(source)
    if "kern" in reader:
        sys.exit(f"{source} already has a kern table")
    glyphs = set(reader.getBestCmap().values())
    pairs = flatten(reader, glyphs)

    writer = TTFont(source, recalcBBoxes=False, recalcTimestamp=False)
    gid = writer.getReverseGlyphMap()
    ordered = sorted(pairs.items(), key=lambda kv: (gid[kv[0][0]], gid[kv[0][1]]))
    count = -(-len(ordered) // MAX_PAIRS_PER_SUBTABLE)
    per_table = -(-len(ordered) // count) if count else 0
    kern = newTable("kern")
    kern.version = 0
    kern.kernTables = []
    for start in range(0, len(ordered), per_table or 1):
        sub = KernTable_format_0()
        sub.apple = False
        sub.version = 0
        sub.format = 0
        sub.coverage = 1  # horizontal
        sub.tupleIndex = None
        sub.kernTable = dict(ordered[start : start + per_table])
        kern.kernTables.append(sub)
    writer["kern"] = kern
    writer.save(target)

    check = TTFont(target)
    merged = {}
    for sub in check["kern"].kernTables:
        for key, value in sub.kernTable.items():
            if key in merged:
                sys.exit(f"pair {key} in two subtables")
            merged[key] = value
    if merged != pairs:
        sys.exit("kern table read back differs from the GPOS pairs")
    print(f"{target}: {len(pairs)} pairs in {len(kern.kernTables)} subtables")


if __name__ == "__main__":
    main()
