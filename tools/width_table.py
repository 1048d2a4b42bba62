#!/usr/bin/env python3
"""Prints the column-width tables of base/untrusted_text.cpp from the Unicode
data of this Python's unicodedata module (its version goes in the comment
above the tables): zero width for combining and enclosing marks, format
characters that terminals do not show, and Hangul medial and final jamo;
two columns for East Asian Wide and Fullwidth, which since Unicode 9 holds
every character with emoji presentation.
"""
import sys
import unicodedata as u
def ranges(pred):
    out=[];start=None
    for c in range(0x110000):
        if pred(c):
            if start is None: start=c
        else:
            if start is not None: out.append((start,c-1)); start=None
    if start is not None: out.append((start,0x10FFFF))
    return out
def zero(c):
    ch=chr(c)
    cat=u.category(ch)
    if c == 0x00AD:  # soft hyphen: terminals show it
        return False
    if cat in ('Mn','Me'): return True
    if cat=='Cf' and c not in (0x0600,0x0601,0x0602,0x0603,0x0604,0x0605,0x06DD,0x070F,0x0890,0x0891,0x08E2,0x110BD,0x110CD): return True
    if 0x1160<=c<=0x11FF or 0xD7B0<=c<=0xD7FF: return True  # Hangul medial and final jamo
    if c==0x200B: return True
    return False
def wide(c):
    ch=chr(c)
    if zero(c): return False
    cat=u.category(ch)
    if cat in ('Cn',) and not (0x3400<=c<=0x4DBF or 0x4E00<=c<=0x9FFF or 0xF900<=c<=0xFAFF or 0x20000<=c<=0x2FFFD or 0x30000<=c<=0x3FFFD):
        return False
    return u.east_asian_width(ch) in ('W','F')
z=ranges(zero); w=ranges(wide)
print(f"// Unicode {u.unidata_version}: {len(z)} zero-width and {len(w)} wide ranges.")
def emit(name,rs):
    print(f"constexpr Range {name}[] = {{")
    line="   "
    for a,b in rs:
        item=f" {{0x{a:04X}, 0x{b:04X}}},"
        if len(line)+len(item)>99:
            print(line); line="   "
        line+=item
    print(line)
    print("};")
emit("ZeroWidth",z); emit("Wide",w)
