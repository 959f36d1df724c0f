#!/usr/bin/env python3
"""Writes the glyph sources font1.txt to font7.txt of the second stroke family.

The glyphs are drawn here once, as skeletons of lines and elliptic arcs on the 21-unit grid
(x from the glyph's left edge, y from the baseline; capitals 21 tall, x-height 14, descenders
to -7). Each font renders them at the finest arc resolution that fits its region of the stroke
stream and derives its style:
  1 plain sans            the skeletons as they are
  2 bold sans             every stroke doubled one unit to its left
  3 serif roman           the skeletons with serifs at the free ends of stems and their steep
                          strokes doubled, thick against thin
  4 serif italic          font 3 sheared
  5 condensed sans        ASCII only, three quarters wide
  6 Greek and symbols     Greek letters on the letter codes, mathematical signs on 128-175
                          and 224-241, the ASCII signs and digits of the skeletons; thick
                          stems like font 3, serifs on the capitals
  7 mono                  ASCII only, every glyph fitted into one 21-unit cell
Run it after changing a skeleton: python3 design.py (writes beside itself); the build packs
the written sources.
"""

import math
import os
import re

CAP, XH, DESC = 21, 14, -7

# ---------------------------------------------------------------------------------------------
# Skeletons: code -> (name, width, strokes). Strokes are separated by "|"; a stroke is points
# "x,y", arcs "a(cx,cy,rx,ry,from,to)" (degrees, counter-clockwise when to > from), dots
# "d(x,y)" and calls "@name" (a whole stroke).

LATIN = {
    32: ("space", 10, ""),
    33: ("exclam", 10, "5,21 5,7 | d(5,0)"),
    34: ("quotedbl", 12, "4,21 4,15 | 8,21 8,15"),
    35: ("numbersign", 21, "8.5,21 6.5,0 | 14.5,21 12.5,0 | 3,14 18,14 | 2,7 17,7"),
    36: ("dollar", 20, "@S | 10,24 10,-3"),
    37: ("percent", 24, "21,21 3,0 | a(6.5,17,3.5,4,0,360) | a(17.5,4,3.5,4,0,360)"),
    38: ("ampersand", 22, "20,0 7,14.5 a(9.5,17.5,3,3.5,215,-40) 5,7 a(9,5,5,5,165,330) 18,9"),
    39: ("quotesingle", 6, "3,21 3,15"),
    40: ("parenleft", 12, "a(12,7.5,8,15,115,245)"),
    41: ("parenright", 12, "a(0,7.5,8,15,65,-65)"),
    42: ("asterisk", 16, "8,18 8,6 | 3,15 13,9 | 3,9 13,15"),
    43: ("plus", 24, "12,17 12,1 | 4,9 20,9"),
    44: ("comma", 10, "5,1 5,-1 3,-4"),
    45: ("hyphen", 20, "4,9 16,9"),
    46: ("period", 10, "d(5,0)"),
    47: ("slash", 18, "16,23 2,-2"),
    48: ("zero", 20, "a(10,10.5,7,10.5,90,450)"),
    49: ("one", 20, "6,17 11,21 11,0"),
    50: ("two", 20, "a(10,15,6,6,160,-30) 3,0 17,0"),
    51: ("three", 20, "a(10,16,5.5,5,150,-90) a(10,5.5,6.5,5.5,90,-150)"),
    52: ("four", 20, "14,0 14,21 2,6 18,6"),
    53: ("five", 20, "16,21 5,21 4,12 a(10,6.5,6.5,6.5,120,-150)"),
    54: ("six", 20, "a(10,6.5,6.5,6.5,180,540) a(13,6.5,9.5,14.5,180,100)"),
    55: ("seven", 20, "3,21 17,21 8,0"),
    56: ("eight", 20, "a(10,16,5.5,5,-90,270) a(10,5.5,6.5,5.5,90,450)"),
    57: ("nine", 20, "a(10,14.5,6.5,6.5,0,360) a(7,14.5,9.5,14.5,0,-80)"),
    58: ("colon", 10, "d(5,13) | d(5,0)"),
    59: ("semicolon", 10, "d(5,13) | 5,1 5,-1 3,-4"),
    60: ("less", 22, "18,17 4,9 18,1"),
    61: ("equal", 24, "4,12 20,12 | 4,6 20,6"),
    62: ("greater", 22, "4,17 18,9 4,1"),
    63: ("question", 18, "a(9,15.5,6,5.5,160,-70) 9,8 9,6 | d(9,0)"),
    64: ("at", 27, "a(13,10,4,4.5,0,360) | 17,14.5 17,7 a(19.5,7,2.5,2.5,180,360) a(13.5,10,9.5,10.5,-18,250)"),
    65: ("A", 18, "1,0 9,21 17,0 | 3.7,7 14.3,7"),
    66: ("B", 21, "4,0 4,21 13,21 a(13,16,4.5,5,90,-90) a(13,5.5,5.5,5.5,90,-90) 4,0 | 4,11 13,11"),
    67: ("C", 21, "a(11.5,10.5,8,10.5,40,320)"),
    68: ("D", 21, "4,0 4,21 10,21 a(10,10.5,7,10.5,90,-90) 4,0"),
    69: ("E", 19, "16,21 4,21 4,0 16,0 | 4,11 13,11"),
    70: ("F", 18, "16,21 4,21 4,0 | 4,11 13,11"),
    71: ("G", 21, "a(11.5,10.5,8,10.5,45,340) 19.5,10 14,10"),
    72: ("H", 22, "4,0 4,21 | 18,0 18,21 | 4,11 18,11"),
    73: ("I", 8, "4,0 4,21"),
    74: ("J", 16, "12,21 12,5 a(7,5,5,5,0,-180)"),
    75: ("K", 21, "4,0 4,21 | 18,21 4,7 | 9,12 18,0"),
    76: ("L", 17, "4,21 4,0 16,0"),
    77: ("M", 24, "4,0 4,21 12,0 20,21 20,0"),
    78: ("N", 22, "4,0 4,21 18,0 18,21"),
    79: ("O", 22, "a(11,10.5,8,10.5,90,450)"),
    80: ("P", 21, "4,0 4,21 13,21 a(13,15.5,5,5.5,90,-90) 4,10"),
    81: ("Q", 22, "@O | 13,5 19,-2"),
    82: ("R", 21, "4,0 4,21 13,21 a(13,16,5,5,90,-90) 4,11 | 11,11 18,0"),
    83: ("S", 20, "a(10,15.75,6,5.25,20,270) a(10,5.25,6.5,5.25,90,-160)"),
    84: ("T", 18, "1,21 17,21 | 9,21 9,0"),
    85: ("U", 22, "4,21 4,7 a(11,7,7,7,180,360) 18,21"),
    86: ("V", 18, "1,21 9,0 17,21"),
    87: ("W", 24, "2,21 7,0 12,21 17,0 22,21"),
    88: ("X", 20, "3,21 17,0 | 17,21 3,0"),
    89: ("Y", 18, "1,21 9,10 17,21 | 9,10 9,0"),
    90: ("Z", 20, "3,21 17,21 3,0 17,0"),
    91: ("bracketleft", 12, "10,23 5,23 5,-4 10,-4"),
    92: ("backslash", 18, "2,23 16,-2"),
    93: ("bracketright", 12, "2,23 7,23 7,-4 2,-4"),
    94: ("asciicircum", 18, "4,14 9,21 14,14"),
    95: ("underscore", 20, "0,-4 20,-4"),
    96: ("grave", 10, "3,21 7,17"),
    97: ("a", 19, "15,14 15,0 | a(9,7,6,7,30,330)"),
    98: ("b", 19, "4,21 4,0 | a(10,7,6,7,150,-150)"),
    99: ("c", 18, "a(10,7,6.5,7,40,320)"),
    100: ("d", 19, "15,21 15,0 | a(9,7,6,7,30,330)"),
    101: ("e", 18, "3.5,7 16.5,7 a(10,7,6.5,7,0,320)"),
    102: ("f", 12, "11,20 a(9,18,3,3,60,180) 6,0 | 2,14 11,14"),
    103: ("g", 19, "15,14 15,-3 a(9.5,-3,5.5,4,0,-170) | a(9,7,6,7,30,330)"),
    104: ("h", 19, "4,21 4,0 | a(9.5,8.5,5.5,5.5,180,0) 15,0"),
    105: ("i", 8, "@dotlessi | d(4,19)"),
    106: ("j", 9, "5,14 5,-3 a(1.5,-3,3.5,4,0,-150) | d(5,19)"),
    107: ("k", 17, "4,21 4,0 | 14,14 4,4 | 8,8 15,0"),
    108: ("l", 8, "4,21 4,0"),
    109: ("m", 30, "4,14 4,0 | a(9.5,8.5,5.5,5.5,180,0) 15,0 | a(20.5,8.5,5.5,5.5,180,0) 26,0"),
    110: ("n", 19, "4,14 4,0 | a(9.5,8.5,5.5,5.5,180,0) 15,0"),
    111: ("o", 19, "a(9.5,7,6,7,90,450)"),
    112: ("p", 19, "4,14 4,-7 | a(10,7,6,7,150,-150)"),
    113: ("q", 19, "15,14 15,-7 | a(9,7,6,7,30,330)"),
    114: ("r", 13, "4,14 4,0 | a(10,8,6,6,180,75)"),
    115: ("s", 17, "a(8.5,10.5,5,3.5,10,270) a(8.5,3.5,5.5,3.5,90,-170)"),
    116: ("t", 12, "6,21 6,3 a(9,3,3,3,180,290) | 2,14 11,14"),
    117: ("u", 19, "4,14 4,5.5 a(9.5,5.5,5.5,5.5,180,360) | 15,14 15,0"),
    118: ("v", 16, "2,14 8,0 14,14"),
    119: ("w", 22, "2,14 6.5,0 11,14 15.5,0 20,14"),
    120: ("x", 17, "3,14 14,0 | 14,14 3,0"),
    121: ("y", 16, "2,14 8,1 | 14,14 6,-5 4,-7 2,-7"),
    122: ("z", 17, "3,14 14,14 3,0 14,0"),
    123: ("braceleft", 12, "10,23 7.5,22 6.5,20 6.5,12 4,10 6.5,8 6.5,-1 7.5,-3 10,-4"),
    124: ("bar", 8, "4,24 4,-5"),
    125: ("braceright", 12, "2,23 4.5,22 5.5,20 5.5,12 8,10 5.5,8 5.5,-1 4.5,-3 2,-4"),
    126: ("asciitilde", 22, "a(7,9,4,3,180,0) a(15,9,4,3,180,360)"),
    160: ("nbspace", 10, ""),
    161: ("exclamdown", 10, "d(5,13) | 5,7 5,-7"),
    162: ("cent", 18, "@c | 10,17 10,-3"),
    163: ("sterling", 20, "a(12.5,16.5,4,4.5,20,180) 8.5,2 5,0 17,0 | 4,10 13,10"),
    164: ("currency", 20, "a(10,10.5,5,5,0,360) | 3,4 6.5,7 | 13.5,14 17,17.5 | 3,17.5 6.5,14 | 13.5,7 17,3.5"),
    165: ("yen", 18, "@Y | 4,7 14,7 | 4,3 14,3"),
    166: ("brokenbar", 8, "4,24 4,12 | 4,7 4,-5"),
    167: ("section", 18, "a(9,17.5,4.5,3.5,0,270) a(9,10.5,4.5,3.5,90,-270) | a(9,3.5,4.5,3.5,90,-180)"),
    168: ("dieresis", 12, "d(2.5,18) | d(9.5,18)"),
    169: ("copyright", 28, "a(14,10.5,11,10.5,0,360) | a(14.5,10.5,5,5.5,40,320)"),
    170: ("ordfeminine", 14, "a(6.5,17,3.5,4,30,330) | 10,21 10,13 | 3,10 11,10"),
    171: ("guillemotleft", 20, "9,13 4,7.5 9,2 | 16,13 11,7.5 16,2"),
    172: ("logicalnot", 24, "4,11 20,11 20,6"),
    173: ("softhyphen", 20, "@hyphen"),
    174: ("registered", 28, "a(14,10.5,11,10.5,0,360) | 10,4 10,17 15,17 a(15,14.5,3,2.5,90,-90) 10,12 | 14,12 18,4"),
    175: ("macron", 14, "3,19 11,19"),
    176: ("degree", 14, "a(7,17,3.5,3.5,0,360)"),
    177: ("plusminus", 24, "12,18 12,4 | 4,11 20,11 | 4,0 20,0"),
    178: ("twosuperior", 12, "a(6,18.5,3,2.5,160,-40) 3,13 9,13"),
    179: ("threesuperior", 12, "a(6,19,3,2,150,-90) a(6,15,3.2,2,90,-150)"),
    180: ("acute", 10, "4,17 7,21"),
    181: ("mu", 19, "@u | 4,6 4,-7"),
    182: ("paragraph", 20, "12,0 12,21 | 17,21 17,0 | 17,21 9,21 a(9,15.5,5,5.5,90,270) 12,10"),
    183: ("periodcentered", 10, "d(5,9)"),
    184: ("cedilla", 10, "5,0 5,-2 7.5,-3.5 7,-5.5 3,-6.5"),
    185: ("onesuperior", 10, "3,19 6,21 6,13"),
    186: ("ordmasculine", 14, "a(7,17,3.5,4,0,360) | 3,10 11,10"),
    187: ("guillemotright", 20, "4,13 9,7.5 4,2 | 11,13 16,7.5 11,2"),
    188: ("onequarter", 30, "4,19 7,21 7,12 | 24,21 6,0 | 23,0 23,9 17,3 26,3"),
    189: ("onehalf", 30, "4,19 7,21 7,12 | 24,21 6,0 | a(22.5,6.5,3,2.5,160,-40) 19,0 26,0"),
    190: ("threequarters", 30, "a(6,19,3,2,150,-90) a(6,15,3.2,2,90,-150) | 24,21 6,0 | 23,0 23,9 17,3 26,3"),
    191: ("questiondown", 18, "a(9,-1.5,6,5.5,340,110) 9,6 9,8 | d(9,13)"),
    198: ("AE", 28, "1,0 12,21 25,21 | 12,21 12,0 25,0 | 12,11 22,11 | 5,7 12,7"),
    208: ("Eth", 21, "@D | 1,11 8,11"),
    215: ("multiply", 24, "6,3 18,15 | 6,15 18,3"),
    216: ("Oslash", 22, "@O | 19,23 3,-2"),
    222: ("Thorn", 21, "4,21 4,0 | 4,16 13,16 a(13,10.75,5,5.25,90,-90) 4,5.5"),
    223: ("germandbls", 20, "4,0 4,16 a(9,16,5,5,180,-45) 9.5,11.5 a(9.5,5.75,6,5.75,90,-150)"),
    230: ("ae", 28, "a(8,7,5,7,30,330) | 13,14 13,0 | 13,7 25,7 a(19,7,6,7,0,320)"),
    240: ("eth", 19, "a(9.5,7,6,7,0,360) | 15.5,7 a(5.5,7,10,14,0,75) | 9,16 15,20"),
    247: ("divide", 24, "4,9 20,9 | d(12,15) | d(12,2)"),
    248: ("oslash", 19, "@o | 16,16 3,-2"),
    254: ("thorn", 19, "@p | 4,14 4,21"),
}

# Glyphs without a code of their own that others call.
LATIN_SUBS = {
    "dotlessi": (8, "4,14 4,0"),
}

# Accented letters: code -> (name, base, accent). Accents sit over the base's accent centre.
ACCENTED = {}
for code, name, base, accent in [
    (192, "Agrave", "A", "grave"), (193, "Aacute", "A", "acute"), (194, "Acircumflex", "A", "circumflex"),
    (195, "Atilde", "A", "tilde"), (196, "Adieresis", "A", "dieresis"), (197, "Aring", "A", "ring"),
    (199, "Ccedilla", "C", "cedilla"), (200, "Egrave", "E", "grave"), (201, "Eacute", "E", "acute"),
    (202, "Ecircumflex", "E", "circumflex"), (203, "Edieresis", "E", "dieresis"), (204, "Igrave", "I", "grave"),
    (205, "Iacute", "I", "acute"), (206, "Icircumflex", "I", "circumflex"), (207, "Idieresis", "I", "dieresis"),
    (209, "Ntilde", "N", "tilde"), (210, "Ograve", "O", "grave"), (211, "Oacute", "O", "acute"),
    (212, "Ocircumflex", "O", "circumflex"), (213, "Otilde", "O", "tilde"), (214, "Odieresis", "O", "dieresis"),
    (217, "Ugrave", "U", "grave"), (218, "Uacute", "U", "acute"), (219, "Ucircumflex", "U", "circumflex"),
    (220, "Udieresis", "U", "dieresis"), (221, "Yacute", "Y", "acute"),
    (224, "agrave", "a", "grave"), (225, "aacute", "a", "acute"), (226, "acircumflex", "a", "circumflex"),
    (227, "atilde", "a", "tilde"), (228, "adieresis", "a", "dieresis"), (229, "aring", "a", "ring"),
    (231, "ccedilla", "c", "cedilla"), (232, "egrave", "e", "grave"), (233, "eacute", "e", "acute"),
    (234, "ecircumflex", "e", "circumflex"), (235, "edieresis", "e", "dieresis"), (236, "igrave", "dotlessi", "grave"),
    (237, "iacute", "dotlessi", "acute"), (238, "icircumflex", "dotlessi", "circumflex"),
    (239, "idieresis", "dotlessi", "dieresis"), (241, "ntilde", "n", "tilde"), (242, "ograve", "o", "grave"),
    (243, "oacute", "o", "acute"), (244, "ocircumflex", "o", "circumflex"), (245, "otilde", "o", "tilde"),
    (246, "odieresis", "o", "dieresis"), (249, "ugrave", "u", "grave"), (250, "uacute", "u", "acute"),
    (251, "ucircumflex", "u", "circumflex"), (252, "udieresis", "u", "dieresis"), (253, "yacute", "y", "acute"),
    (255, "ydieresis", "y", "dieresis"),
]:
    ACCENTED[code] = (name, base, accent)

# Where accents centre over a base when not over half its width.
ACCENT_X = {"A": 9, "C": 11.5, "a": 9, "c": 10, "d": 9, "e": 10, "n": 9.5, "u": 9.5, "o": 9.5, "y": 8, "dotlessi": 4}

# Accents around centre x and base line y (23 over capitals, 16 over small letters); the
# cedilla hangs from the baseline.
ACCENTS = {
    "grave": lambda x, y: f"{x - 2},{y + 4} {x + 1},{y}",
    "acute": lambda x, y: f"{x - 1},{y} {x + 2},{y + 4}",
    "circumflex": lambda x, y: f"{x - 4},{y} {x},{y + 4} {x + 4},{y}",
    "tilde": lambda x, y: f"a({x - 2.5},{y + 1},2.5,2,180,0) a({x + 2.5},{y + 1},2.5,2,180,360)",
    "dieresis": lambda x, y: f"d({x - 3.5},{y + 1}) | d({x + 3.5},{y + 1})",
    "ring": lambda x, y: f"a({x},{y + 1.5},2.5,2.5,-90,270)",
    "cedilla": lambda x, y: f"{x},0 {x},-2 {x + 2.5},-3.5 {x + 2},-5.5 {x - 2},-6.5",
}

# The Greek letters and signs of font 6, on the codes of the Latin letters they stand for.
GREEK = {
    65: ("Alpha", 18, "@A"), 66: ("Beta", 21, "@B"), 67: ("Chi", 20, "@X"),
    68: ("Delta", 20, "10,21 1,0 19,0 10,21"), 69: ("Epsilon", 19, "@E"),
    70: ("Phi", 22, "a(11,11,7,6,0,360) | 11,21 11,0"), 71: ("Gamma", 17, "16,21 4,21 4,0"),
    72: ("Eta", 22, "@H"), 73: ("Iota", 8, "@I"),
    74: ("theta1", 19, "1,9 3,9 3,6 a(7,6,4,6,180,360) 11,16 a(8.5,16,2.5,5,0,200) 16,11"), 75: ("Kappa", 21, "@K"),
    76: ("Lambda", 18, "1,0 9,21 17,0"), 77: ("Mu", 24, "@M"), 78: ("Nu", 22, "@N"),
    79: ("Omicron", 22, "@O"), 80: ("Pi", 22, "4,0 4,21 18,21 18,0"),
    81: ("Theta", 22, "@O | 7,10.5 15,10.5"), 82: ("Rho", 21, "@P"),
    83: ("Sigma", 19, "16,21 3,21 10,10.5 3,0 16,0"), 84: ("Tau", 18, "@T"), 85: ("Upsilon", 18, "@Y"),
    86: ("sigma1", 16, "a(10,7,6,7,60,270) 10,0 a(10,-3,2.5,3,90,-90) 8,-6"),
    87: ("Omega", 22, "2,0 8,0 a(11,11,8,10,240,-60) 14,0 20,0"),
    88: ("Xi", 19, "3,21 16,21 | 5,11 14,11 | 3,0 16,0"),
    89: ("Psi", 22, "3,21 3,14 a(11,14,8,7,180,360) 19,21 | 11,21 11,0"), 90: ("Zeta", 20, "@Z"),
    97: ("alpha", 19, "a(8.5,7,5.5,7,25,335) 17,0 | 13.5,10 17,14"),
    98: ("beta", 19, "4,-7 4,16 a(9,16,5,5,180,-90) 8,11 a(9,5.5,6,5.5,90,-180)"),
    99: ("chi", 18, "2,14 4,14 14,-7 16,-7 | 16,14 2,-7"),
    100: ("delta", 18, "a(9,6,6,6,100,460) 5,16 a(9,17,4,4,180,60)"),
    101: ("epsilon", 16, "a(9.5,10.5,5,3.5,40,270) a(9.5,3.5,5.5,3.5,90,320)"),
    102: ("phi", 22, "a(11,7,7,6.5,0,360) | 11,18 11,-7"),
    103: ("gamma", 17, "1,12 3,14 9,2 9,-7 | 16,14 9,2"),
    104: ("eta", 19, "@n | 15,0 15,-7"),
    105: ("iota", 9, "4,14 4,3 a(6.5,3,2.5,3,180,300)"),
    106: ("phi1", 22, "7,13 a(7,6,4,7,90,270) 15,-1 a(15,6,4,7,-90,90) 11,13 11,-7"),
    107: ("kappa", 17, "4,14 4,0 | 14,14 4,5 | 8,8 15,0"),
    108: ("lambda", 17, "3,21 6,21 15,0 | 9,12 2,0"),
    109: ("mu1", 19, "@u | 4,6 4,-7"),
    110: ("nu", 16, "2,14 4,14 8,0 13,9 14,14"),
    111: ("omicron", 19, "@o"),
    112: ("pi", 20, "2,12 5,14 18,14 | 7,14 6,0 | 14,14 15,0"),
    113: ("theta", 17, "a(8.5,10.5,5.5,10.5,0,360) | 3,10.5 14,10.5"),
    114: ("rho", 19, "4,-7 4,7 a(10,7,6,7,180,540)"),
    115: ("sigma", 19, "19,14 9.5,14 a(9.5,7,6,7,90,450)"),
    116: ("tau", 16, "2,14 14,14 | 8,14 8,3 a(10.5,3,2.5,3,180,300)"),
    117: ("upsilon", 19, "3,14 3,6 a(9.5,6,6.5,6,180,360) 16,14"),
    118: ("omega1", 26, "5,14 4.5,6 a(8.5,6,4,6,180,360) a(16.5,6,4,6,180,360) 21,14 | 2,14 24,14"),
    119: ("omega", 26, "a(8,6,5,6,120,360) 13,10 | 13,6 a(18,6,5,6,180,420)"),
    120: ("xi", 17, "5,21 13,21 | a(9,17,4,3.5,90,270) 12,13.5 | a(9.5,8.5,5,5,80,270) a(10,-2,2.5,2,90,-90) 7,-6"),
    121: ("psi", 22, "3,14 3,7 a(11,7,8,7,180,360) 19,14 | 11,18 11,-7"),
    122: ("zeta", 16, "4,21 14,21 a(14,8,9,8,130,270) a(14,-2.5,2.5,2.5,90,-90) 11,-5"),
}

# The mono font's own forms of the narrow letters, which fill its cell with slab serifs.
MONO = {
    73: ("I", 21, "5,21 16,21 | 10.5,21 10.5,0 | 5,0 16,0"),
    105: ("i", 21, "6,14 10.5,14 10.5,0 | 5,0 16,0 | d(10.5,19)"),
    108: ("l", 21, "6,21 10.5,21 10.5,0 | 5,0 16,0"),
}

# Mathematical and other signs of font 6.
SIGNS = {
    128: ("lessequal", 22, "18,19 4,12 18,5 | 4,1 18,1"),
    129: ("greaterequal", 22, "4,19 18,12 4,5 | 4,1 18,1"),
    130: ("notequal", 24, "4,12 20,12 | 4,6 20,6 | 16,17 8,1"),
    131: ("approxequal", 24, "a(8,12,4,2.5,180,0) a(16,12,4,2.5,180,360) | a(8,6,4,2.5,180,0) a(16,6,4,2.5,180,360)"),
    132: ("equivalence", 24, "4,14 20,14 | 4,9 20,9 | 4,4 20,4"),
    133: ("infinity", 28, "a(8.5,9,4.5,4,0,360) | a(19.5,9,4.5,4,180,540)"),
    134: ("partialdiff", 19, "a(9.5,6.5,5.5,6.5,0,360) | 15,6.5 a(8,8,7,13,0,110)"),
    135: ("gradient", 22, "2,21 20,21 11,0 2,21"),
    136: ("integral", 14, "a(11,21,2.5,2.5,30,180) 8.5,-3 a(6,-3,2.5,2.5,0,-150)"),
    137: ("summation", 22, "19,23 3,23 12,9 3,-5 19,-5"),
    138: ("product", 24, "3,23 21,23 | 6,23 6,-5 | 18,23 18,-5"),
    139: ("radical", 22, "2,10 5,12 10,0 20,28"),
    140: ("plusminus", 24, "12,18 12,4 | 4,11 20,11 | 4,0 20,0"),
    141: ("multiply", 24, "6,3 18,15 | 6,15 18,3"),
    142: ("divide", 24, "4,9 20,9 | d(12,15) | d(12,2)"),
    143: ("proportional", 24, "20,14 a(9,9,5,5,45,315) 20,4"),
    144: ("element", 20, "16,16 a(10,9,6,7,90,270) 16,2 | 4,9 16,9"),
    145: ("notelement", 20, "16,16 a(10,9,6,7,90,270) 16,2 | 4,9 16,9 | 14,19 6,-1"),
    146: ("propersubset", 22, "18,16 a(10,9,6,7,90,270) 18,2"),
    147: ("propersuperset", 22, "4,16 a(12,9,6,7,90,-90) 4,2"),
    148: ("union", 22, "4,18 4,7 a(11,7,7,7,180,360) 18,18"),
    149: ("intersection", 22, "4,0 4,11 a(11,11,7,7,180,0) 18,0"),
    150: ("universal", 20, "2,21 10,0 18,21 | 5,13 15,13"),
    151: ("existential", 19, "3,21 16,21 16,0 3,0 | 6,11 16,11"),
    152: ("logicalnot", 24, "4,11 20,11 20,6"),
    153: ("logicaland", 20, "3,0 10,18 17,0"),
    154: ("logicalor", 20, "3,18 10,0 17,18"),
    155: ("arrowright", 26, "2,9 24,9 | 18,14 24,9 18,4"),
    156: ("arrowleft", 26, "24,9 2,9 | 8,14 2,9 8,4"),
    157: ("arrowup", 16, "8,-3 8,21 | 3,15 8,21 13,15"),
    158: ("arrowdown", 16, "8,21 8,-3 | 3,3 8,-3 13,3"),
    159: ("arrowboth", 28, "2,9 26,9 | 8,14 2,9 8,4 | 20,14 26,9 20,4"),
    160: ("arrowdblright", 26, "2,12 20,12 | 2,6 20,6 | 16,17 24,9 16,1"),
    161: ("arrowdblboth", 30, "8,12 22,12 | 8,6 22,6 | 10,17 2,9 10,1 | 20,17 28,9 20,1"),
    162: ("degree", 14, "a(7,17,3.5,3.5,0,360)"),
    163: ("minute", 8, "6,21 3,15"),
    164: ("second", 12, "6,21 3,15 | 10,21 7,15"),
    165: ("angle", 22, "20,18 3,0 20,0"),
    166: ("perpendicular", 22, "3,0 19,0 | 11,0 11,18"),
    167: ("parallel", 14, "5,21 5,-3 | 9,21 9,-3"),
    168: ("therefore", 20, "d(10,13) | d(4,1) | d(16,1)"),
    169: ("ellipsis", 30, "d(5,0) | d(15,0) | d(25,0)"),
    170: ("bullet", 14, "a(7,9,3,3,0,360) | a(7,9,1.5,1.5,0,360)"),
    171: ("circle", 24, "a(12,9,8,8,0,360)"),
    172: ("square", 22, "3,1 19,1 19,17 3,17 3,1"),
    173: ("triangle", 22, "2,1 20,1 11,18 2,1"),
    174: ("lozenge", 22, "11,19 19,9 11,-1 3,9 11,19"),
    175: ("emptyset", 22, "a(11,9,7,7,0,360) | 18,20 4,-2"),
    224: ("aleph", 20, "3,21 17,0 | 16,21 16,16 11,11 | 8,9 5,3 4,0"),
    225: ("circleplus", 24, "a(12,9,8,8,0,360) | 12,17 12,1 | 4,9 20,9"),
    226: ("circlemultiply", 24, "a(12,9,8,8,0,360) | 6.3,3.3 17.7,14.7 | 6.3,14.7 17.7,3.3"),
    227: ("circledot", 24, "a(12,9,8,8,0,360) | d(12,8)"),
    228: ("diameter", 22, "a(11,10.5,7,7,0,360) | 19,20 3,1"),
    229: ("contourintegral", 14, "a(11,21,2.5,2.5,30,180) 8.5,-3 a(6,-3,2.5,2.5,0,-150) | a(7,9,3,3,0,360)"),
    230: ("muchless", 28, "14,17 2,9 14,1 | 26,17 14,9 26,1"),
    231: ("muchgreater", 28, "2,17 14,9 2,1 | 14,17 26,9 14,1"),
    232: ("reflexsubset", 22, "18,18 a(10,11,6,7,90,270) 18,4 | 4,0 18,0"),
    233: ("reflexsuperset", 22, "4,18 a(12,11,6,7,90,-90) 4,4 | 4,0 18,0"),
    234: ("similar", 24, "a(8,9,4,2.5,180,0) a(16,9,4,2.5,180,360)"),
    235: ("congruent", 24, "a(8,14,4,2.5,180,0) a(16,14,4,2.5,180,360) | 4,8 20,8 | 4,3 20,3"),
    236: ("arrowdblleft", 26, "24,12 6,12 | 24,6 6,6 | 10,17 2,9 10,1"),
    237: ("arrowdblup", 20, "7,-3 7,17 | 13,-3 13,17 | 2,13 10,21 18,13"),
    238: ("arrowdbldown", 20, "7,21 7,1 | 13,21 13,1 | 2,5 10,-3 18,5"),
    239: ("liter", 14, "a(8,3,2.5,3,180,300) | 5.5,3 5.5,15 a(8,18,2.5,3,180,0) 5.5,8"),
    240: ("hbar", 19, "@h | 1,17 9,19"),
    241: ("perthousand", 32, "21,21 3,0 | a(6.5,17,3.5,4,0,360) | a(15.5,4,3.5,4,0,360) | a(25.5,4,3.5,4,0,360)"),
}

# ---------------------------------------------------------------------------------------------
# Rendering.

TOKEN = re.compile(r"@\w+|a\([^)]*\)|d\([^)]*\)|-?[\d.]+,-?[\d.]+")


def rnd(v):
    return int(math.floor(v + 0.5))


class Style:
    """How a font renders the skeletons."""

    def __init__(self, chord, dots="tick", shear=0.0, xscale=1.0, serifs=False, bold=False, mono=False, stems=False):
        # mono: calls are drawn in place, so that the whole glyph is fitted to the cell
        self.chord = chord  # longest chord of an arc, in grid units
        self.dots = dots
        self.shear = shear
        self.xscale = xscale
        self.serifs = serifs
        self.bold = bold
        self.mono = mono
        self.stems = stems  # steep runs of strokes drawn twice, one unit apart: thick and thin strokes


def parse(strokes, style):
    """Skeleton text -> list of strokes, each a list of real points or a call ('@name')."""
    out = []
    for text in strokes.split("|"):
        pts = []
        for tok in TOKEN.findall(text):
            if tok.startswith("@"):
                if style.mono:
                    out.extend(parse(skeleton_of(tok[1:]), style))
                else:
                    out.append(tok)
                continue
            if tok.startswith("a("):
                cx, cy, rx, ry, a0, a1 = (float(v) for v in tok[2:-1].split(","))
                n = max(2, math.ceil(abs(a1 - a0) / 90.0), math.ceil(arc_length(rx, ry, a0, a1) / style.chord))
                for i in range(n + 1):
                    t = math.radians(a0 + (a1 - a0) * i / n)
                    pts.append((cx + rx * math.cos(t), cy + ry * math.sin(t)))
                continue
            if tok.startswith("d("):
                x, y = (float(v) for v in tok[2:-1].split(","))
                if pts:
                    out.append(pts)
                    pts = []
                out.append(dot(x, y, style))
                continue
            x, y = (float(v) for v in tok.split(","))
            pts.append((x, y))
        if pts:
            out.append(pts)
    return out


def arc_length(rx, ry, a0, a1):
    steps = 64
    total, last = 0.0, None
    for i in range(steps + 1):
        t = math.radians(a0 + (a1 - a0) * i / steps)
        p = (rx * math.cos(t), ry * math.sin(t))
        if last is not None:
            total += math.hypot(p[0] - last[0], p[1] - last[1])
        last = p
    return total


def skeleton_of(name):
    """The strokes of a Latin glyph or sub-glyph by name."""
    for glyph in LATIN.values():
        if glyph[0] == name:
            return glyph[2]
    return LATIN_SUBS[name][1]


# Glyphs that take serifs: the letters and the digits with stems.
SERIFED = {"dotlessi", "AE", "Eth", "Oslash", "Thorn", "germandbls", "ae", "eth", "oslash", "thorn", "one", "four",
           "Gamma", "Delta", "Lambda", "Pi", "Phi", "Psi", "Xi"}


def dot(x, y, style):
    if style.dots == "tick":
        return [(x, y), (x, y + 1)]
    return [(x, y), (x + 1, y + 1), (x, y + 2), (x - 1, y + 1), (x, y)]


def serif_strokes(strokes, lowercase):
    """Serifs at the free ends of stems that stop on the baseline, x-height, cap line or descender."""
    add = []
    for s in strokes:
        if isinstance(s, str) or len(s) < 2 or s[0] == s[-1]:
            continue
        for end, nxt in ((s[0], s[1]), (s[-1], s[-2])):
            x, y = end
            if not any(abs(y - g) < 0.01 for g in (0, XH, CAP, DESC)):
                continue
            dx, dy = nxt[0] - x, nxt[1] - y
            if abs(dy) < 0.9 * abs(dx) or abs(dy) < 2:
                continue
            top = dy < 0
            if lowercase and top and abs(dx) < 0.01 and y > 0:
                add.append([(x - 3, y), (x, y)])
            else:
                add.append([(x - 3, y), (x + 3, y)])
    return strokes + add


def transform(strokes, style, width):
    """Shear, scale, mono fitting and rounding to the grid."""
    k, shift = style.xscale, 0.0
    if style.mono:
        xs = [p[0] for s in strokes if not isinstance(s, str) for p in s]
        ink = (max(xs) - min(xs)) if xs else 0
        k = min(1.0, 16.0 / ink) if ink > 0 else 1.0
        centre = (max(xs) + min(xs)) / 2 if xs else width / 2
        shift = 10.5 - centre * k
    out = []
    for s in strokes:
        if isinstance(s, str):
            out.append(s)
            continue
        pts = []
        for x, y in s:
            p = (rnd(x * k + shift + style.shear * y), rnd(y))
            if not pts or pts[-1] != p:
                pts.append(p)
        if len(pts) == 1:
            pts.append(pts[0])
        out.append(pts)
    return out


def embolden(strokes):
    """Each stroke drawn there and back again one unit to its left."""
    out = []
    for s in strokes:
        if isinstance(s, str):
            out.append(s)
            continue
        back = []
        n = len(s)
        for i in range(n):
            a = s[max(i - 1, 0)]
            b = s[min(i + 1, n - 1)]
            if s[0] == s[-1] and n > 2 and (i == 0 or i == n - 1):
                a, b = s[-2], s[1]
            dx, dy = b[0] - a[0], b[1] - a[1]
            length = math.hypot(dx, dy) or 1.0
            nx, ny = -dy / length, dx / length
            # One unit along the normal's stronger axis, so that slanted strokes stay solid.
            off = (1 if nx > 0 else -1, 0) if abs(nx) >= abs(ny) else (0, 1 if ny > 0 else -1)
            back.append((s[i][0] + off[0], s[i][1] + off[1]))
        out.append(s + back[::-1])
    return out


def thicken_stems(strokes):
    """The steep runs of every stroke again, one unit to the right."""
    add = []
    for s in strokes:
        if isinstance(s, str):
            continue
        run = []
        for a, b in zip(s, s[1:]):
            steep = abs(b[1] - a[1]) >= 2 * abs(b[0] - a[0]) and abs(b[1] - a[1]) >= 2
            if steep:
                if not run:
                    run = [a]
                run.append(b)
            elif run:
                add.append(run)
                run = []
        if run:
            add.append(run)
    return strokes + [[(x + 1, y) for x, y in r] for r in add]


def width_of(width, style):
    if style.mono:
        return 21
    return rnd(width * style.xscale) + (1 if style.bold else 0)


class Font:
    def __init__(self, number, title, style, glyphs, subs, accented, languages):
        self.number, self.title, self.style = number, title, style
        self.glyphs, self.subs, self.accented, self.languages = glyphs, subs, accented, languages

    def render(self, name, width, strokes, accent=False):
        lowercase = name[:1].islower()
        st = parse(strokes, self.style)
        if self.style.serifs and not accent and (name in SERIFED or (len(name) == 1 and name.isalpha())):
            st = serif_strokes(st, lowercase)
        if self.style.stems and not accent:
            st = thicken_stems(st)
        st = transform(st, self.style, width)
        if self.style.bold:
            st = embolden(st)
        return st

    def build(self):
        """Lines of the source file."""
        entries = []  # (kind, code, name, width, items)
        for name, (width, strokes) in self.subs.items():
            entries.append(("sub", None, name, width_of(width, self.style), self.render(name, width, strokes)))
        base = {}
        for code, (name, width, strokes) in sorted(self.glyphs.items()):
            base[name] = width
            entries.append(("glyph", code, name, width_of(width, self.style), self.render(name, width, strokes)))
        for name, (width, _) in self.subs.items():
            base[name] = width
        accents = {}
        for code, (name, b, accent) in sorted(self.accented.items()):
            width = base[b]
            x = ACCENT_X.get(b, width / 2)
            y = 23 if b[0].isupper() else 16
            key = f"{accent}_{str(x).replace('.', 'h')}_{'cap' if y == 23 else 'low'}"
            strokes = ACCENTS[accent](x, y)
            accents.setdefault(key, [0, width, strokes])[0] += 1
            entries.append(("glyph", code, name, width_of(width, self.style), ["@" + b, "@" + key]))
        for key, (uses, width, strokes) in accents.items():
            entries.append(("sub", None, key, None, self.render(key, width, strokes, accent=True)))
        # Accents used once are drawn in place.
        inline = {e[2]: e[4] for e in entries if e[0] == "sub" and e[2] in accents and accents[e[2]][0] == 1}
        lines = []
        words = 1
        for kind, code, name, width, items in entries:
            if kind == "sub" and name in inline:
                continue
            flat = []
            for s in items:
                if isinstance(s, str) and s[1:] in inline:
                    flat.extend(points_of(inline[s[1:]]))
                elif isinstance(s, str):
                    flat.append(s)
                else:
                    flat.extend(points_of([s]))
            if flat:
                words += len(flat) + 1
            head = f"sub {name}" if kind == "sub" else f"glyph {code} {name}"
            if width is not None:
                head += f" {width}"
            lines.append(f"{head} : {' '.join(flat)}".rstrip())
        return lines, words


def points_of(strokes):
    items = []
    for s in strokes:
        if isinstance(s, str):
            items.append(s)
            continue
        items.append(f"M{s[0][0]},{s[0][1]}")
        items.extend(f"D{x},{y}" for x, y in s[1:])
    return items


LANGUAGES = [
    "35 36 64 91 92 93 94 96 123 124 125 126",
    "35 36 64 198 216 197 94 96 230 248 229 175",
    "35 164 64 196 214 197 94 96 228 246 229 175",
    "35 36 167 196 214 220 94 96 228 246 252 223",
    "163 36 224 176 231 167 94 96 233 249 232 168",
    "163 36 64 91 92 93 94 96 123 124 125 175",
    "163 36 167 176 231 233 94 249 224 242 232 236",
    "163 36 167 161 209 191 94 96 176 241 231 126",
    "35 36 167 195 199 213 94 96 227 231 245 176",
    "167 36 64 198 216 197 94 96 230 248 229 126",
    "35 164 201 196 214 197 220 233 228 246 229 252",
]

REGIONS = {1: 1357, 2: 2527, 3: 2594, 4: 2677, 5: 908, 6: 2991, 7: 770}


def fonts():
    ascii_only = {c: g for c, g in LATIN.items() if c < 128}
    greek = dict(ascii_only)
    greek.update(GREEK)
    greek.update(SIGNS)
    mono = dict(ascii_only)
    mono.update(MONO)
    # The Latin glyphs the Greek ones call keep their codes' names free: rename the callees.
    return [
        (1, "plain sans", lambda n: Style(n), LATIN, LATIN_SUBS, ACCENTED, True),
        (2, "bold sans: every stroke doubled", lambda n: Style(n, bold=True), LATIN, LATIN_SUBS, ACCENTED, True),
        (3, "serif roman with thick stems", lambda n: Style(n, dots="round", serifs=True, stems=True), LATIN,
         LATIN_SUBS, ACCENTED, True),
        (4, "serif italic: font 3 sheared", lambda n: Style(n, dots="round", serifs=True, stems=True, shear=0.22),
         LATIN, LATIN_SUBS, ACCENTED, True),
        (5, "condensed sans, ASCII", lambda n: Style(n, dots="round", xscale=0.75), ascii_only, {}, {}, False),
        (6, "Greek and mathematical signs, roman with thick stems", lambda n: Style(n, dots="round", serifs=True, stems=True),
         greek, {}, {}, False),
        (7, "mono sans, ASCII", lambda n: Style(n, mono=True), mono, {}, {}, False),
    ]


def resolve_calls(glyphs, number):
    """Gives a font the Latin glyphs its glyphs call that it lacks under their names, as subs."""
    names = {g[0] for g in glyphs.values()}
    by_name = {g[0]: g for g in LATIN.values()}
    subs = {}
    pending = [s for g in glyphs.values() for s in re.findall(r"@(\w+)", g[2])]
    while pending:
        n = pending.pop()
        if n in names or n in subs:
            continue
        width, strokes = LATIN_SUBS[n] if n in LATIN_SUBS else by_name[n][1:]
        subs[n] = (width, strokes)
        pending.extend(re.findall(r"@(\w+)", strokes))
    return subs


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for number, title, style_for, glyphs, subs, accented, national in fonts():
        subs = dict(subs)
        subs.update(resolve_calls(glyphs, number))
        chosen = None
        for tenths in range(30, 80):
            font = Font(number, title, style_for(tenths / 10), glyphs, subs, accented, national)
            lines, words = font.build()
            if words <= REGIONS[number]:
                chosen = (tenths / 10, lines, words)
                break
        if chosen is None:
            raise SystemExit(f"font {number} does not fit its region")
        chord, lines, words = chosen
        header = [
            f"# Font {number}: {title}. Written by design.py from its skeletons (arcs in",
            f"# chords of at most {chord} units): {words} of {REGIONS[number]} stroke words.",
            "# Glyph lines: code, name, width, then moves and draws on the 21-unit grid, x from the",
            "# left edge and y from the baseline, and calls of named glyphs.",
            f"font {number}",
            "",
        ]
        body = lines
        if national:
            body = body + [""] + [f"language {i + 1} : {row}" for i, row in enumerate(LANGUAGES)]
        with open(os.path.join(here, f"font{number}.txt"), "w") as f:
            f.write("\n".join(header + body) + "\n")
        print(f"font {number}: chords of {chord}, {words} of {REGIONS[number]} words")


if __name__ == "__main__":
    main()
