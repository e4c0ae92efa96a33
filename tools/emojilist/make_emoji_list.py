#!/usr/bin/env python3
"""Writes the bundle's emoji list (resources/emoji.txt) from Unicode's emoji data.

The list holds every emoji picture: the code points shown as emoji by default
(Emoji_Presentation: faces, flags' letters, skin tones) and the pictographs that are emoji in
either style (Emoji and Extended_Pictographic: ☀, ✈, ©), but not the digits, "#" and "*" that
only start keycap sequences. One line each, the hexadecimal digits of its UTF-8 bytes, in code
point order; last the emoji presentation selector U+FE0F, which would otherwise stay behind
invisibly.

    python3 tools/emojilist/make_emoji_list.py [/usr/share/unicode/emoji/emoji-data.txt]
"""
import sys
from pathlib import Path

source = Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/emoji/emoji-data.txt")
props = {}
for line in source.read_text(encoding="utf-8").splitlines():
    data = line.split("#", 1)[0].strip()
    if not data:
        continue
    span, prop = (field.strip() for field in data.split(";"))
    first, _, last = span.partition("..")
    props.setdefault(prop, set()).update(range(int(first, 16), int(last or first, 16) + 1))
points = sorted(props["Emoji_Presentation"] | (props["Emoji"] & props["Extended_Pictographic"]))
points.append(0xFE0F)

out = Path(__file__).resolve().parents[2] / "resources" / "emoji.txt"
out.write_text("".join(chr(p).encode("utf-8").hex().upper() + "\n" for p in points), "ascii")
print(f"{out}: {len(points)} entries")
