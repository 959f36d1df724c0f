// The header comments and the prolog: the procedures that the page bodies call
// by their short names. Lines break at every "^" (PSSTR).
#include <array>
#include <string>
#include <string_view>

#include "graphics/core/systxt.h"
#include "graphics/drivers/postscript/psdriver.h"

namespace korval {

namespace {

// The encoding vector: ASCII names from 32 to 126, accents at 128-138, ISO 8859-1 from 160.
constexpr std::array<std::string_view, 95> kAscii = {"space",       "exclam",
                                                     "quotedbl",    "numbersign",
                                                     "dollar",      "percent",
                                                     "ampersand",   "quoteright",
                                                     "parenleft",   "parenright",
                                                     "asterisk",    "plus",
                                                     "comma",       "minus",
                                                     "period",      "slash",
                                                     "zero",        "one",
                                                     "two",         "three",
                                                     "four",        "five",
                                                     "six",         "seven",
                                                     "eight",       "nine",
                                                     "colon",       "semicolon",
                                                     "less",        "equal",
                                                     "greater",     "question",
                                                     "at",          "A",
                                                     "B",           "C",
                                                     "D",           "E",
                                                     "F",           "G",
                                                     "H",           "I",
                                                     "J",           "K",
                                                     "L",           "M",
                                                     "N",           "O",
                                                     "P",           "Q",
                                                     "R",           "S",
                                                     "T",           "U",
                                                     "V",           "W",
                                                     "X",           "Y",
                                                     "Z",           "bracketleft",
                                                     "backslash",   "bracketright",
                                                     "asciicircum", "underscore",
                                                     "quoteleft",   "a",
                                                     "b",           "c",
                                                     "d",           "e",
                                                     "f",           "g",
                                                     "h",           "i",
                                                     "j",           "k",
                                                     "l",           "m",
                                                     "n",           "o",
                                                     "p",           "q",
                                                     "r",           "s",
                                                     "t",           "u",
                                                     "v",           "w",
                                                     "x",           "y",
                                                     "z",           "braceleft",
                                                     "bar",         "braceright",
                                                     "asciitilde"};
// Entry i names code 128 + i, from dotlessi at 128 to cedilla at 138. A name added here needs a
// larger array size and a wider range test in encoding_name.
constexpr std::array<std::string_view, 11> kAccents = {"dotlessi", "dieresis",   "ring",   "grave",
                                                       "acute",    "circumflex", "tilde",  "macron",
                                                       "breve",    "dotaccent",  "cedilla"};
// Entry i names code 160 + i, so the 96 names end at code 255. Code 228, for example, takes entry
// 68, adieresis. A name left out would shift every later character by one code.
constexpr std::array<std::string_view, 96> kLatin1 = {"space",
                                                      "exclamdown",
                                                      "cent",
                                                      "sterling",
                                                      "currency",
                                                      "yen",
                                                      "brokenbar",
                                                      "section",
                                                      "dieresis",
                                                      "copyright",
                                                      "ordfeminine",
                                                      "guillemotleft",
                                                      "logicalnot",
                                                      "hyphen",
                                                      "registered",
                                                      "macron",
                                                      "degree",
                                                      "plusminus",
                                                      "twosuperior",
                                                      "threesuperior",
                                                      "acute",
                                                      "mu",
                                                      "paragraph",
                                                      "bullet",
                                                      "cedilla",
                                                      "onesuperior",
                                                      "ordmasculine",
                                                      "guillemotright",
                                                      "onequarter",
                                                      "onehalf",
                                                      "threequarters",
                                                      "questiondown",
                                                      "Agrave",
                                                      "Aacute",
                                                      "Acircumflex",
                                                      "Atilde",
                                                      "Adieresis",
                                                      "Aring",
                                                      "AE",
                                                      "Ccedilla",
                                                      "Egrave",
                                                      "Eacute",
                                                      "Ecircumflex",
                                                      "Edieresis",
                                                      "Igrave",
                                                      "Iacute",
                                                      "Icircumflex",
                                                      "Idieresis",
                                                      "Eth",
                                                      "Ntilde",
                                                      "Ograve",
                                                      "Oacute",
                                                      "Ocircumflex",
                                                      "Otilde",
                                                      "Odieresis",
                                                      "multiply",
                                                      "Oslash",
                                                      "Ugrave",
                                                      "Uacute",
                                                      "Ucircumflex",
                                                      "Udieresis",
                                                      "Yacute",
                                                      "Thorn",
                                                      "germandbls",
                                                      "agrave",
                                                      "aacute",
                                                      "acircumflex",
                                                      "atilde",
                                                      "adieresis",
                                                      "aring",
                                                      "ae",
                                                      "ccedilla",
                                                      "egrave",
                                                      "eacute",
                                                      "ecircumflex",
                                                      "edieresis",
                                                      "igrave",
                                                      "iacute",
                                                      "icircumflex",
                                                      "idieresis",
                                                      "eth",
                                                      "ntilde",
                                                      "ograve",
                                                      "oacute",
                                                      "ocircumflex",
                                                      "otilde",
                                                      "odieresis",
                                                      "divide",
                                                      "oslash",
                                                      "ugrave",
                                                      "uacute",
                                                      "ucircumflex",
                                                      "udieresis",
                                                      "yacute",
                                                      "thorn",
                                                      "ydieresis"};

// The 26 predefined 8 x 8 patterns, one byte a row.
constexpr std::array<std::string_view, 26> kPatterns = {
    "77afddaf77ffddff", "0777777707fffdff", "efd7bb6dbbd7effe", "70afdfaf70777777", "f7f7c1dd1cddc1f7",
    "e3ddbe7f7f7fbedd", "e7dbbd7ee7dbbd7e", "77bbddeeeeddbb77", "e0eeeeee0eeeeeee", "007f7f7f00f7f7f7",
    "eef5fbf7efdfbf5f", "77afdfeff7fbfdfa", "8850225088002200", "f8888888f8000200", "1028449244281001",
    "8f5020508f888888", "08083e22e3223e08", "1c22418080804122", "1824428118244281", "8844221111224488",
    "1f111111f1111111", "ff808080ff080808", "110a0408102040a0", "8850201008040205", "0000000000000000",
    "ffffffffffffffff"};

// One component's step of the RGB decoder; '?' stands for r, g or b.
constexpr std::string_view kComponentStep =
    "nc? 1 eq{Ud Up get/Up Up 1 add def dup 128 gt{127 and/nc? exch def}{2 mul dup 128 gt{1 add}if/ls? exch "
    "def}ifelse}{/nc? nc? 1 sub def}ifelse ?pat Ui ls? put^";

// The name of encoding entry code.
std::string_view encoding_name(int code) {
  // Each range test matches the length of its table, so no index can run past the end. Code 65
  // gives entry 33, the letter A.
  if (code >= 32 && code <= 126) return kAscii[static_cast<std::size_t>(code - 32)];
  if (code >= 128 && code <= 138) return kAccents[static_cast<std::size_t>(code - 128)];
  if (code >= 160) return kLatin1[static_cast<std::size_t>(code - 160)];
  // Codes 0-31, 127 and 139-159 have no name of their own. They still need an entry, since a
  // PostScript encoding array is indexed by the character code and must hold 256 names.
  return ".notdef";
}

// Writes a comment line with a system text.
void comment(std::string_view head, int item) {
  // The string is given its full 40 characters beforehand, the same width that is passed to SYSTXT
  // as the limit. length starts at 0, so a text that leaves it there yields a comment line with
  // the head alone.
  std::string text(40, ' ');
  int length = 0;
  SYSTXT(item, text, 40, length);
  PSSTR(head);
  // Only the first length characters are written, which keeps the filling of the 40 character
  // field out of the header.
  PSSTR(std::string_view(text).substr(0, static_cast<std::size_t>(length)));
  PSSTR("^");
}

// The three sources of an eight-bit image in the colour mode.
std::string_view sources() {
  // The number of sources must agree with GiM in the same mode: "true 3 colorimage" takes three
  // procedures, one a component, and image takes one. The braces delimit themselves, so the text
  // can follow ImX and precede GiM without blanks.
  return ps().rgb ? "{rpat}{gpat}{bpat}" : "{rpat}";
}

}  // namespace

// Writes the text in the order the interpreter needs it: a dictionary is opened before the
// procedures that go into it. The margins, page size, orientation, colour mode, showpage choice
// and raster are written into the procedures as constants, so they must be final before this call;
// changing them later would leave the prolog and the page bodies in disagreement.
void PSPROL() {
  const PostScriptState& s = ps();
  const bool rgb = s.rgb;
  // 1. The structuring comments.
  PSSTR("%!PS-Adobe-2.0 EPSF-1.2^%%Title: KOLP-F PostScript file^");
  comment("%%Creator: ", 1);
  comment("%%CreationDate: ", 5);
  comment("%%For: ", 2);
  // The box grows with every drawn point and the pages are counted as they are written, so neither
  // is known yet. "(atend)" refers the reader to the trailer, and the file can be written in one
  // pass.
  PSSTR("%%Pages: (atend)^%%BoundingBox: (atend)^%%EndComments^");
  // 2. The file's save and the prolog's dictionary.
  PSSTR("save/Ko$Ps exch def/Ko$Sta{Ko$Dict begin}def^/Ko$Dict 52 dict def Ko$Dict begin/Ko$End{end}def^");
  // 3. Pages.
  PSSTR("/PgSta{/gpag save def ");
  // This is the x operand of the translate that follows in either orientation; PSINT adds the
  // blank that separates it from the y operand.
  PSINT(s.margin_x);
  if (s.landscape) {
    // After the turn by -90 degrees the device x axis runs down the paper and the y axis runs to
    // the right, so the origin must lie at the upper left, draw_w points above the lower margin.
    // With margins 20 and 25 and draw_w 800 the origin is (20, 825), and a point at x = 3000
    // units, 720 points, lands at height 105.
    PSINT(s.draw_w + s.margin_y);
    PSSTR("translate -90 rotate ");
  } else {
    PSINT(s.margin_y);
    PSSTR("translate ");
  }
  // 0.24 is 72 / 300: 300 device units make 72 points, one inch. The scale comes after the
  // translate, so the margins stay in points. PgSta saves before it changes anything, and the
  // restore in PgEnd undoes the whole page setup, along with the fonts defined on that page.
  PSSTR("0.24 dup scale}def^/PgEnd{gpag restore");
  // showpage comes after the restore, which does not touch what is already painted. Without it the
  // page ends with the restore alone, and printing it is left to whoever embeds the file.
  if (s.showpage) PSSTR(" showpage");
  PSSTR("}def^");
  // 4. The encoding and the fonts.
  PSSTR("/ISO-Latin-1[");
  // The loop covers all 256 codes, gaps included, so that each name stands at the position of its
  // code. Characters such as the caret are written by name (asciicircum), so PSSTR finds no "^"
  // here to turn into a line break.
  for (int code = 0; code < 256; ++code) {
    // The break comes before the slash, never inside a name. A line can pass column 70 by one
    // entry: with the longest name, 14 letters, it ends at column 85.
    PSNEWL(70);
    PSPUTC('/');
    PSSTR(encoding_name(code));
  }
  PSSTR("]def^/Fdict ");
  // kFonts sizes two things here, the work dictionary Fdict and the array Gfont. Fdict holds Gfont
  // and the work names fnm, nnm, bft and nft, five entries; Gfont holds one font name for each
  // font number from 0 to kFonts - 1.
  PSINT(kFonts);
  PSSTR("dict def/FdB{Fdict begin}def Fdict/Gfont ");
  PSINT(kFonts);
  PSSTR("array put^");
  // Called as "matrix number Sfont". The name is looked up in Gfont, whose slots are null at
  // first, so Cfont or MfO must have filled the slot before the font can be selected.
  PSSTR("/Sfont{FdB Gfont exch get findfont exch makefont setfont end}def^");
  // Called as "base-name new-name number Cfont". A font from findfont is read-only, so its entries
  // are copied into a new dictionary and the encoding is replaced there. FID is left out because
  // definefont gives the new font its own.
  PSSTR(
      "/Cfont{FdB/fnm exch def/nnm exch def findfont/bft exch def/nft bft maxlength dict def^"
      "bft{1 index/FID ne{1 index/Encoding eq{dup length array copy}if nft 3 1 roll put}{pop "
      "pop}ifelse}forall^"
      "nft/FontName nnm put nft/Encoding ISO-Latin-1 put Gfont fnm nnm put nnm nft definefont pop end}def^");
  // The outline variant leaves out XUID too, so that no glyph cached for its filled base is shown.
  PSSTR(
      "/MfO{FdB Gfont exch get findfont/bft exch def/fnm exch def/nnm exch def Gfont fnm nnm put^"
      "/nft bft maxlength 1 add bft/UniqueID known not{1 add}if dict def^"
      "bft{1 index dup/FID ne exch/XUID ne and{nft 3 1 roll put}{pop pop}ifelse}forall^"
      "nft/FontName nnm put nft/PaintType 2 put nft/StrokeWidth 50 put^"
      "nft/UniqueID bft/UniqueID known{bft/UniqueID get 1 add}{1}ifelse put nnm nft definefont pop end}def^");
  // 5. Text.
  PSSTR(
      "/NxtP{currentpoint/ynxt exch def/xnxt exch def grestore}def^"
      "/GtX{moveto gsave rotate show NxtP}def/GaX{moveto gsave rotate 0 exch ashow NxtP}def^"
      "/Gtx2{gsave rotate xnxt ynxt moveto rotate show NxtP}def^"
      "/Gax2{gsave rotate xnxt ynxt moveto rotate 0 exch ashow NxtP}def^"
      "/GtxJ{moveto/XjF exch def gsave rotate dup stringwidth pop XjF mul neg 0 rmoveto show grestore}def^"
      "/GaxJ{moveto/XjF exch def/XoF exch def gsave rotate dup stringwidth pop XoF add XjF mul neg 0 rmoveto^"
      "0 exch ashow grestore}def^");
  // 6. Line attributes and colour.
  PSSTR("/SlW{setlinewidth}def/SlC{setlinecap}def/SmL{setmiterlimit}def^");
  // Only the operator of the chosen mode is defined: RGB takes three components, Gv one grey
  // value. A page body that used the other name would stop with an undefined error.
  PSSTR(rgb ? "/RGB{setrgbcolor}def^" : "/Gv{setgray}def^");
  // Called as "type size Ldef". It reads the current line width, so the width must be set first
  // and the dash pattern set again after a change of width. Gaps shrink as the line gets wider and
  // stop at 0, since setdash rejects negative lengths. Type 5 with size 20 and width 4 has gaps of
  // (20 - 4) / 2 = 8, giving [20 8 4 8]; type 7 has gaps of (20 - 8) / 3 = 4. Type 3 repeats after
  // one size, the others after two.
  PSSTR(
      "/SlJ{setlinejoin}def/Lt1{[]0 setdash}def^"
      "/Ldef{/siz exch def/wid currentlinewidth def^"
      "dup 3 eq{pop[wid siz wid sub dup 0 lt{pop 0}if]}{dup 4 eq{pop[siz]}{^"
      "dup 5 eq{pop[siz siz wid sub 2 div dup 0 lt{pop 0}if wid 1 index]}{^"
      "dup 7 eq{pop[siz siz wid 2 mul sub 3 div dup 0 lt{pop 0}if wid 1 index wid 1 index]}{^"
      "8 eq{[siz 2 div siz 4 div siz 2 div siz 3 mul 4 div]}{[siz 1.5 mul siz 0.5 mul]}ifelse^"
      "}ifelse}ifelse}ifelse}ifelse 0 setdash}def^");
  // 7. Paths, arcs and markers.
  PSSTR(
      "/KoS{newpath moveto}def/KoV{{rlineto}repeat 1 eq{stroke}if}def^"
      "/KoP{{rlineto}repeat 1 eq{closepath eofill}if}def/KoR{rmoveto{rlineto}repeat 1 eq{stroke}if}def^"
      "/Ko2{{rmoveto 0 0 rlineto}repeat stroke}def/KoE{stroke}def^"
      "/GcA{1 eq{newpath}if 0 eq{arc}{arcn}ifelse}def^"
      "/Mark{gsave[]0 setdash translate 2 div dup scale 0.2 setlinewidth newpath^"
      "dup 0 lt 1 index 8 gt or{pop 8}if^"
      "[{1 setlinecap 2 setlinewidth 0 0 moveto 0 0 lineto}^"
      "{0 2 moveto -2 -2 lineto 2 -2 lineto closepath}{0 -2 moveto 2 2 lineto -2 2 lineto closepath}^"
      "{2 0 moveto -2 0 lineto 0 2 moveto 0 -2 lineto}{2 -2 moveto -2 2 lineto 2 2 moveto -2 -2 lineto}^"
      "{-2 -2 moveto 2 -2 lineto 2 2 lineto -2 2 lineto closepath}^"
      "{-2 0 moveto 0 -2 lineto 2 0 lineto 0 2 lineto closepath}^"
      "{-1 -2 moveto 1 -2 lineto 2 -1 lineto 2 1 lineto 1 2 lineto -1 2 lineto -2 1 lineto -2 -1 lineto "
      "closepath}^"
      "{2 -2 moveto -2 2 lineto 2 2 moveto -2 -2 lineto 2 0 moveto -2 0 lineto 0 2 moveto 0 -2 lineto}^"
      "]exch get exec stroke grestore}def^");
  // 8. The pattern and pixel dictionary.
  PSSTR("/Pdict 32 dict def/PdB{Pdict begin}def/ClP{closepath gsave eoclip PdB}def^Pdict begin^/PxR 300 ");
  // PxR is the number of device units per pixel, written as 300 divided by the whole resolution,
  // so that the interpreter forms the quotient itself and no decimals are lost. A raster of 2.0
  // gives "300 150 div", which is 2. Adding 0.5 rounds a quotient such as 109.9999 to 110 instead
  // of cutting it to 109.
  PSINT(static_cast<long long>(300.0 / s.raster + 0.5));
  PSSTR("div def^/Ppat[");
  // The position in Ppat is the number that Fpdf receives, so the order of the table matters.
  // rgb_patterns also relies on it: it takes the inverse of a pattern 12 places away, and 24 and
  // 25 for a component that is off or on over the whole area.
  for (std::string_view p : kPatterns) {
    PSNEWL(60);
    PSPUTC('<');
    PSSTR(p);
    PSPUTC('>');
  }
  // PmX, UmX and ImX are image matrices whose width or height entries the procedures overwrite
  // before use. SmX keeps the page's matrix while rows of pixels are drawn.
  PSSTR("]def^/PmX[8 0 0 1 0 0]def/UmX matrix def/ImX matrix def/SmX matrix def^/Urp[");
  // There is one string for each user pattern 3-7, and in RGB mode one for each component as well:
  // red at Fi, green at Fi + 5, blue at Fi + 10. Pattern 6 has Fi = 3 and uses strings 3, 8 and
  // 13. "1024 string" is repeated in the text because each execution makes a separate string;
  // copies made with dup would share their contents.
  for (int k = 0; k < (rgb ? 15 : 5); ++k) {
    PSNEWL(60);
    PSSTR("1024 string ");
  }
  // Upl holds the number of cells stored for each pattern, 0 until UdP has run. Fudf cuts its
  // source to that length, so old bytes behind a shorter pattern are not painted.
  PSSTR("]def/Upl[0 0 0 0 0]def/nx 1 def^");
  if (rgb) {
    // UnP walks the pixels and lets each component read a byte only when its count is down to 1.
    // The samples 5 5 5 arrive as 05 82: the first pixel takes 5, doubled to 10, the second reads
    // a run of 2, and the third only counts down. Every run ends with its string, so the counts
    // are back at 1 for the next call. Doubling restores the halved range, with 1 added above 128,
    // so that 127 becomes 255.
    PSSTR(
        "/rpat 1024 string def/gpat 1024 string def/bpat 1024 string def^"
        "/ncr 1 def/ncg 1 def/ncb 1 def/lsr 0 def/lsg 0 def/lsb 0 def^"
        "/GiM{true 3 colorimage}def^"
        "/UnP{/Ud exch def/Up 0 def 0 1 nx 1 sub{/Ui exch def^");
    // The order red, green, blue must be that of the component loop in encode, because the bytes
    // of the three components are interleaved in one string.
    for (char c : std::string_view("rgb")) {
      std::string step(kComponentStep);
      for (char& ch : step)
        if (ch == '?') ch = c;
      PSSTR(step);
    }
    PSSTR("}for}def^");
  } else {
    // Here a run byte stores the last value again as often as its count says, so 05 82 gives three
    // samples. encode begins every string with a plain value, so a run never depends on the string
    // before it. The decoded row must fit the 1024 bytes of rpat.
    PSSTR(
        "/rpat 1024 string def/Lv 0 def/GiM{image}def^"
        "/UnP{/Ui 0 def{dup 128 gt{127 and{rpat Ui Lv put/Ui Ui 1 add def}repeat}^"
        "{2 mul dup 128 gt{1 add}if/Lv exch def rpat Ui Lv put/Ui Ui 1 add def}ifelse}forall}def^");
  }
  // This closes Pdict, so the procedures below are defined outside it and reach its names by
  // opening it when they run. Pdict was made for 32 entries, and in RGB mode these procedures use
  // 30 of them, which leaves room for two more names on an interpreter whose dictionaries do not
  // grow.
  PSSTR("end^");
  // 9. Pattern bands, pattern definitions and pixels.
  if (rgb) {
    // Both band procedures end with "end grestore", which undoes the gsave and PdB of ClP, so ClP
    // must come before each call. Fpdf paints upwards from y0, while the negative height in Fudf's
    // matrix paints downwards; that is why PSFILL starts predefined bands below the polygon and
    // user bands above it. The image operators call their source again until all rows are filled,
    // which repeats the cell vertically, and the repeat loop moves one cell to the right each
    // time.
    PSSTR(
        "/Fpdf{/Fny exch def/Fi exch def/Fg exch def/Fr exch def PmX 3 Fny put translate^"
        "8 PxR mul Fny PxR mul scale{8 Fny 1 PmX{Ppat Fr get}{Ppat Fg get}{Ppat Fi get}true 3 colorimage^"
        "1 0 translate}repeat end grestore}def^"
        "/Fudf{/Fny exch def/Fnx exch def/Fi exch def translate UmX 0 Fnx put UmX 3 Fny neg put^"
        "Fnx PxR mul Fny PxR mul scale/Fs Urp Fi get 0 Upl Fi get getinterval def^"
        "/Fg Urp Fi 5 add get 0 Upl Fi get getinterval def/Fb Urp Fi 10 add get 0 Upl Fi get getinterval def^"
        "{Fnx Fny 8 UmX{Fs}{Fg}{Fb}GiM 1 0 translate}repeat end grestore}def^"
        "/UdP{PdB/nx exch def UnP/Fi exch def Urp Fi get 0 rpat 0 nx getinterval putinterval^"
        "Urp Fi 5 add get 0 gpat 0 nx getinterval putinterval Urp Fi 10 add get 0 bpat 0 nx getinterval "
        "putinterval^"
        "Upl Fi nx put end}def^");
  } else {
    // The grey versions work in the same way with one source. Fpdf therefore takes a single
    // pattern number before the row count, where the RGB version takes three, and the operands
    // PSFILL writes must follow the same mode.
    PSSTR(
        "/Fpdf{/Fny exch def/Fi exch def PmX 3 Fny put translate 8 PxR mul Fny PxR mul scale^"
        "{8 Fny 1 PmX{Ppat Fi get}image 1 0 translate}repeat end grestore}def^"
        "/Fudf{/Fny exch def/Fnx exch def/Fi exch def translate UmX 0 Fnx put UmX 3 Fny neg put^"
        "Fnx PxR mul Fny PxR mul scale/Fs Urp Fi get 0 Upl Fi get getinterval def^"
        "{Fnx Fny 8 UmX{Fs}GiM 1 0 translate}repeat end grestore}def^"
        "/UdP{PdB/nx exch def UnP/Fi exch def Urp Fi get 0 rpat 0 nx getinterval putinterval Upl Fi nx put "
        "end}def^");
  }
  // The save in PxS lets PxE release the memory of the strings read in between, which is why
  // PSIMAG closes and reopens the save after 10000 encoded bytes. PxE must take Pdict off the
  // dictionary stack before it restores. PsS also notes the current matrix in SmX for PxW.
  PSSTR("/PxS{/PwS save def PdB}def/PxE{end PwS restore}def/PsS{PxS SmX currentmatrix pop}def^");
  // Called as "x y string count PxW". nx must be set before UnP, since the RGB decoder loops over
  // nx pixels. The row is drawn as a unit square scaled to nx by 1 pixels, and SmX then brings the
  // page's matrix back, so each row is placed independently of the one before.
  PSSTR("/PxW{/nx exch def UnP translate ImX 0 nx put nx PxR mul PxR scale nx 1 8 ImX");
  PSSTR(sources());
  PSSTR("GiM SmX setmatrix}def^/PhP{UnP nx 1 8 ImX");
  PSSTR(sources());
  // PhS scales once so that a whole row is one unit square, and after each row PhP moves down by
  // 1. The origin given to PhS is therefore the lower edge of the top row: with y = 50, 10 rows, a
  // pixel height of 2 and a raster of 2, ps_block_start computes 100 + 40 - 4 = 136. The matrix
  // stays changed until PxE restores it.
  PSSTR("GiM 0 -1 translate}def^/PhS{PxS/nx exch def translate scale ImX 0 nx put}def^");
  // 10. The prolog's end.
  PSSTR("end^Ko$Sta^%%EndProlog^");
}

}  // namespace korval
