// The interface-file reader REASEL, its record-name table and its messages
// REAMSG.
//
// REASEL reads the file in up to four passes, rewinding between them: pass 1
// makes what later records refer to (nodes, transformations, eccentricities),
// pass 2 runs only after a MORSSOL record in pass 1, pass 3 reads coordinates,
// boundary conditions and elements, pass 4 what refers to elements and
// boundary conditions. Every pass reads from IDENT up to IEND; each record is
// looked up in the 117-name table and handed to the record reader that the
// pass and the record group assign to it. The abort test runs before each
// record is handed over: an ended command ends the reading at once, without
// its summary, and the READ command deletes what was read.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

#include "cmdinput/cmdinput.h"
#include "interface/interface.h"
#include "interface/readstate.h"
#include "modeldb/harpen.h"
#include "support/btree.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"
#include "support/units.h"

namespace korval {

namespace {

// ---- The record-name table

// Table indexes of the records the reader acts on.
// clang-format off
enum Record : int {
  ADDATA = 1, AMC = 2, AML = 3, AMM = 4, AMS = 5, BANGV = 6, BEISTE = 7, BELFIX = 8, BELLO2 = 9,
  BELOAD1 = 10, BEUSLO = 11, BEUVLO = 12, BGRAV = 13, BLDEP = 14, BNACCLO = 15, BNBCD = 16, BNDISPL = 17,
  BNDOF = 18, BNINCO = 19, BNLOAD = 20, BNMASS = 21, BNTEMP = 22, BNTRCOS = 23, BQDP = 24, BSELL = 25,
  GBARM = 26, GBEAMG = 27, GBOX = 28, GCHAN = 29, GCOORD = 30, GCROINT = 31, GECCEN = 32, GELINT = 33,
  GELMNT1 = 34, GELMNT2 = 35, GELREF1 = 36, GELSTRP = 37, GELTH = 38, GIORH = 39, GLMASS = 40, GNODE = 41,
  GPIPE = 42, GTONP = 43, GUNIVEC = 44, GUSYI = 45, IDENT = 46, IEND = 47, MAXDMP = 48, MAXSPR = 49,
  MGDAMP = 50, MGSPRNG = 51, MISOAL = 52, MISOEML = 53, MISOHL = 54, MISOHNL = 55, MISOPL = 56,
  MISOSEL = 57, MISTEL = 58, MORSMEL = 59, MORSSEL = 60, MORSSOL = 61, MTEMP = 62, MTENONL = 63,
  MTRMEL = 64, MTRSEL = 65, MTRSOL = 66, GLSEC = 67, GDOBO = 68, GIORHR = 69, GCHANR = 70, GLSECR = 71,
  BNLOAX = 72, BELLAX = 73, TEXT = 74, MSHGLSP = 75, ACFD = 76, DATE = 77, MCNT = 78, MGMASS = 79,
  MGLDAMP = 80, MGLMASS = 81, TDSETNAM = 82, GSETMEMB = 83, TSLAYER = 84, GSLAYER = 85, GSLPLATE = 86,
  GSLSTIFF = 87, GSEPSPEC = 88, GECC = 89, AMATRIX = 90, AMDACCL = 91, AMDDAMP = 92, AMDDISP = 93,
  AMDLOAD = 94, AMDMASS = 95, AMDSTIFF = 96, AMDVELO = 97, BRIGAC = 98, BRIGVE = 99, TDSECT = 100,
  TDMATER = 101, TDSCONC = 102, SCONCEPT = 103, SCONMESH = 104, SCONPLIS = 105, SPROSELE = 106,
  SPROSECT = 107, SPROMATR = 108, SPROSEGM = 109, SPROHYDR = 110, SPROCODE = 111, SPROORIE = 112,
  SPROECCE = 113, SPROPILE = 114, SPROSOIL = 115, TDNODE = 116, TDLOAD = 117,
};
// clang-format on

// The names by table index (from 1), blank-padded to 8 characters.
constexpr std::array<std::string_view, kRecordNames> kNames = {
    "ADDATA  ", "AMC     ", "AML     ", "AMM     ", "AMS     ", "BANGV   ", "BEISTE  ", "BELFIX  ",
    "BELLO2  ", "BELOAD1 ", "BEUSLO  ", "BEUVLO  ", "BGRAV   ", "BLDEP   ", "BNACCLO ", "BNBCD   ",
    "BNDISPL ", "BNDOF   ", "BNINCO  ", "BNLOAD  ", "BNMASS  ", "BNTEMP  ", "BNTRCOS ", "BQDP    ",
    "BSELL   ", "GBARM   ", "GBEAMG  ", "GBOX    ", "GCHAN   ", "GCOORD  ", "GCROINT ", "GECCEN  ",
    "GELINT  ", "GELMNT1 ", "GELMNT2 ", "GELREF1 ", "GELSTRP ", "GELTH   ", "GIORH   ", "GLMASS  ",
    "GNODE   ", "GPIPE   ", "GTONP   ", "GUNIVEC ", "GUSYI   ", "IDENT   ", "IEND    ", "MAXDMP  ",
    "MAXSPR  ", "MGDAMP  ", "MGSPRNG ", "MISOAL  ", "MISOEML ", "MISOHL  ", "MISOHNL ", "MISOPL  ",
    "MISOSEL ", "MISTEL  ", "MORSMEL ", "MORSSEL ", "MORSSOL ", "MTEMP   ", "MTENONL ", "MTRMEL  ",
    "MTRSEL  ", "MTRSOL  ", "GLSEC   ", "GDOBO   ", "GIORHR  ", "GCHANR  ", "GLSECR  ", "BNLOAX  ",
    "BELLAX  ", "TEXT    ", "MSHGLSP ", "ACFD    ", "DATE    ", "MCNT    ", "MGMASS  ", "MGLDAMP ",
    "MGLMASS ", "TDSETNAM", "GSETMEMB", "TSLAYER ", "GSLAYER ", "GSLPLATE", "GSLSTIFF", "GSEPSPEC",
    "GECC    ", "AMATRIX ", "AMDACCL ", "AMDDAMP ", "AMDDISP ", "AMDLOAD ", "AMDMASS ", "AMDSTIFF",
    "AMDVELO ", "BRIGAC  ", "BRIGVE  ", "TDSECT  ", "TDMATER ", "TDSCONC ", "SCONCEPT", "SCONMESH",
    "SCONPLIS", "SPROSELE", "SPROSECT", "SPROMATR", "SPROSEGM", "SPROHYDR", "SPROCODE", "SPROORIE",
    "SPROECCE", "SPROPILE", "SPROSOIL", "TDNODE  ", "TDLOAD  ",
};

constexpr std::string_view kBlankName = "        ";

// The name without its padding.
constexpr std::string_view trimmed(std::string_view name) {
  std::size_t n = name.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : name.substr(0, n + 1);
}

constexpr bool names_agree() {
  for (std::string_view name : kNames)
    if (name.size() != static_cast<std::size_t>(kCardNameWidth) || trimmed(name).empty()) return false;
  auto at = [](int index) { return trimmed(kNames[static_cast<std::size_t>(index - 1)]); };
  return at(GNODE) == "GNODE" && at(IDENT) == "IDENT" && at(IEND) == "IEND" && at(MORSSOL) == "MORSSOL" &&
         at(TEXT) == "TEXT" && at(DATE) == "DATE" && at(GECC) == "GECC" && at(SCONCEPT) == "SCONCEPT" &&
         at(TDLOAD) == "TDLOAD";
}
static_assert(names_agree());

// The trimmed names with their table indexes, in name order, for a binary search.
struct NameEntry {
  std::string_view name;
  int index;
};

constexpr std::array<NameEntry, kRecordNames> kByName = [] {
  std::array<NameEntry, kRecordNames> order{};
  for (int i = 0; i < kRecordNames; ++i)
    order[static_cast<std::size_t>(i)] = {trimmed(kNames[static_cast<std::size_t>(i)]), i + 1};
  std::sort(order.begin(), order.end(),
            [](const NameEntry& a, const NameEntry& b) { return a.name < b.name; });
  return order;
}();

static_assert(std::adjacent_find(kByName.begin(), kByName.end(), [](const NameEntry& a, const NameEntry& b) {
                return a.name == b.name;
              }) == kByName.end());

// ---- The messages

// One message: one to four lines.
struct ReaderMessage {
  int number;
  std::array<std::string_view, 4> lines;
  int count;
};

constexpr ReaderMessage msg(int number, std::initializer_list<std::string_view> lines) {
  if (lines.size() < 1 || lines.size() > 4) throw "a message has one to four lines";
  ReaderMessage m{number, {}, static_cast<int>(lines.size())};
  std::size_t i = 0;
  for (std::string_view line : lines) m.lines[i++] = line;
  return m;
}

// Every message, by its number from 1.
constexpr ReaderMessage kMessages[] = {
    msg(1, {"READING PASS $$."}),
    msg(2, {"UNEXPECTED END-OF-FILE"}),
    msg(3, {"FIRST CARD IS NOT \"IDENT\" CARD"}),
    msg(4, {"NOT FIRST LEVEL SUPER ELEMENT"}),
    msg(5, {"NOT CORRESONDING SUPER ELEMENT TYPE"}),
    msg(6, {"UNKNOWN IDENTIFIER:    $$$$$$$$$", "INTERFACE FILE  LINE NUMBER = $$$$$$$$$$"}),
    msg(7, {"                 CARDS READ =$$$$$$$$"}),
    msg(8, {"MORE THAN ONE \"IDENT\" CARD"}),
    msg(9, {"CARD NOT INTERPRETED: $$$$$$$$"}),
    msg(10, {"NEAR LINE $$$$$$$$, CARD : $$$$$$$$"}),
    msg(11, {"$$$$$$$$$ NODES READ"}),
    msg(12, {"$$$$$$$$$ BASIC ELEMENTS READ"}),
    msg(13, {"$$$$$$$$$ LOAD CASES READ"}),
    msg(14, {"NOT ENOUGH DATA ON CARD"}),
    msg(15, {"NODE WITH NODENO=$$$$$$$$ DOES NOT EXIST"}),
    msg(16, {"BOUNDARY AND DEPENDENCY DOES NOT CORRESPOND"}),
    msg(17, {"NOT CORROSPONDING NUMBER \"NODF\" ON ", "CARDS \"GNODE\" AND \"BNBCD\""}),
    msg(18, {"ILLEGAL VALUE OF: $$$$$$$ = $$$$$$$$$$$$$$$"}),
    msg(19, {"NODE DOES NOT HAVE A BOUNDARY"}),
    msg(20, {"NOT CORRESPONDING NUMBERS OF DEPENDENT", "DEGREES OF FREEDOM ON CARD \"BNBCD\" AND \"BLDP\"",
             "Dependent Node:   $$$$$$$ (Internal)", "Independent Node: $$$$$$$ (Internal)"}),
    msg(21, {"UNEXPECTED END OF RECORD"}),
    msg(22, {"ILLEGAL COMBINATION OF TRANSNOD AND TRANSNOR", " ON \"BNDOF\" CARD,   NODENO=$$$$$$$$"}),
    msg(23, {"NODE ALLREADY GOT A TRANSFORMATION"}),
    msg(24, {"TRANSFORMATION $$$$$$$$$ DO NOT EXIST"}),
    msg(25, {"TRANSFORMATION $$$$$$$$$ ALLREADY EXISTS"}),
    msg(26, {"TRANSFORMATION MATRIX IS NOT ORTHONORMAL"}),
    msg(27, {"FIXATION NUMBER $$$$$$$ ALREADY EXSISTS."}),
    msg(28, {"TRANSFORMATION NUMBER $$$$$$ ALREADY EXSIST"}),
    msg(29, {"ELEMENT $$$$$$$$$ INTERNAL ALREADY EXISTS"}),
    msg(30, {"ELEMENT $$$$$$$$$ EXTERNAL ALREADY EXISTS"}),
    msg(31, {"TOO MANY NODES ON A ELEMENT"}),
    msg(32, {"ELEMENT $$$$$$$$$ INTERNAL ALREADY EXISTS"}),
    msg(33, {"$$$$$$$$$$$$$$$ NUMBER $$$$$$$ DOES NOT EXSIST"}),
    msg(34, {"More than one transformations per element", "not implemented"}),
    msg(35, {"EXTERNAL NODE NUMBER ALLREADY EXIST"}),
    msg(36, {"MORE THAN ONE GRAVITY LOAD ON LOAD CASE $$$$$$$"}),
    msg(37, {"SECTON NUMBER $$$$$$ IS REFERED TO BY TWO GBEAMG", "OR TWO OTHER SECTION CARDS."}),
    msg(38, {"ILLEGAL NUMBER, $$$$$$$,OF DEGREES OF FREEDOM"}),
    msg(39, {"ECCENTRICITY NUMBER $$$$$$$$ REFERED TO ON TWO", "GECCEN CARDS."}),
    msg(40,
        {"READING OF SUPER ELEMENT ABORTED.", "SUPER ELEMENT IS NOT COMPLETE.", "TOO MANY ERRORS DETECTED."}),
    msg(41, {"NODE $$$$$$$$ INITIAL DISPLACEMENT ALREADY DEFINED"}),
    msg(42, {"POINT/DISTRIBUTED LOAD NOT IDENTIFIED ON LOCAL", "LOAD CASE NUMBER $$$$$$$$"}),
    msg(43, {"ILLEGAL POINT DISTRIBUTED LOAD DATA IN", "LOAD CASE NUMBER $$$$$$$$"}),
    msg(44, {"ELEMENT TYPE $$ IS NOT IMPLEMENTED."}),
    msg(45, {"ILLEGAL NUMBER OF NODES, $$$ ON ELEMENT TYPE $$$"}),
    msg(46, {"NODE $$$$$$$$ INITIAL VELOCITY ALREADY DEFINED"}),
    msg(47, {"INITIAL CONDITION $$$$$$$$ ALREADY DEFINED"}),
    msg(48,
        {"MNONL CARD IS NOT IMPLEMENTED. MISOPL IS USED", "INSTEAD. THE INTERFACE FILE MUST BE CHANGED."}),
    msg(49, {"ELEMENT DOES NOT REQUIRE LOCAL COORDINATE SYSTEM"}),
    msg(50, {"MATERIAL NUMBER $$$$$$$ ALREADY EXSIST"}),
    msg(51, {"ERROR READING FROM INPUT INTERFACE FILE"}),
};

constexpr int kMessageCount = static_cast<int>(std::size(kMessages));

constexpr bool numbered_in_order() {
  for (int i = 0; i < kMessageCount; ++i)
    if (kMessages[i].number != i + 1) return false;
  return true;
}
static_assert(kMessageCount == 51 && numbered_in_order());

// Message numbers used by REASEL.
constexpr int kPassMessage = 1, kEndOfFile = 2, kNotIdent = 3, kNotFirstLevel = 4, kWrongType = 5,
              kUnknownName = 6, kProgress = 7, kSecondIdent = 8, kNotInterpreted = 9, kRecordError = 10,
              kNodesRead = 11, kElementsRead = 12, kLoadCasesRead = 13, kEndOfRecord = 21,
              kTooManyErrors = 40, kReadFailure = 51;

// Records between progress messages.
constexpr int kProgressStep = 400;

// The load-kind code of CNTLOD that counts load cases.
constexpr int kLoadCaseCount = 213;

// Issues reader message number, filled with nothing, at severity.
void issue(int number, int severity) {
  REAMSG(-number);
  MSGUSE(severity);
}

// Whether record group g reads the element details (sections, materials, eccentricities, unit
// vectors, node masses, initial conditions, fixations): groups 2 and 3.
bool element_details(int g) {
  return g == 2 || g == 3;
}

// The section kind (1 to 11) of a section record's table index.
int section_kind(int index) {
  constexpr std::array<int, 11> kSections = {GBEAMG, GPIPE, GIORH, GUSYI, GCHAN, GBOX,
                                             GBARM,  GELTH, GTONP, GLSEC, GDOBO};
  auto it = std::find(kSections.begin(), kSections.end(), index);
  return it == kSections.end() ? 0 : static_cast<int>(it - kSections.begin()) + 1;
}

// ---- Reading records

// Makes the values that the last read left beyond count read as zero: those of the record before
// (up to its count) and the first line of the next record, which the card reader puts after count.
void clear_beyond(std::span<float> values, int count, int& used) {
  int held = std::clamp(count, 0, kReaderValues);
  std::size_t from = static_cast<std::size_t>(held);
  std::size_t to = std::min(values.size(), static_cast<std::size_t>(std::max(used, held + 4)));
  if (from < to)
    std::fill(values.begin() + static_cast<std::ptrdiff_t>(from),
              values.begin() + static_cast<std::ptrdiff_t>(to), 0.0F);
  used = static_cast<int>(from);
}

// Reads the next record, or the next piece of one, into the reader's buffers.
void read_card(InterfaceReaderState& s, std::span<float> values, int& count) {
  RDCARD(s.unit, s.formatted, s.name, values, kReaderValues, count, s.text, s.eof, s.complete, s.line_counter,
         s.io_status);
  clear_beyond(values, count, s.values_used);
}

void read_card(InterfaceReaderState& s) {
  read_card(s, s.values, s.count);
}

// Positions the file at its start with nothing pending in the card reader.
void rewind_file(const InterfaceReaderState& s) {
  unit_rewind(s.unit);
  reset_card_reader();
}

// Message 51 with the text of the failed read's status.
void report_read_failure(int io_status) {
  REAMSG(-kReadFailure);
  MSGOPR(io_status);
  MSGUSE(-1);
}

// Whether two names are the same 8 characters, in one comparison.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != kCardNameWidth || b.size() != kCardNameWidth) return a == b;
  std::uint64_t x = 0, y = 0;
  std::memcpy(&x, a.data(), sizeof x);
  std::memcpy(&y, b.data(), sizeof y);
  return x == y;
}

// The table index of the record just read: the previous record's when the name repeats.
int look_up(InterfaceReaderState& s) {
  const std::string_view previous = record_name(s.previous_index);
  if (same_name(s.name, previous) || trimmed(s.name) == trimmed(previous)) return s.previous_index;
  int index = record_index(s.name);
  if (index != 0) s.previous_index = index;
  return index;
}

// ---- Acting on records

// TEXT or DATE in pass 1: the first text lines (at most the five held) as one message, then a
// message of one blank line.
void show_text(const InterfaceReaderState& s) {
  int lines = std::min(round_value(s.values[2]), kReaderTextLines);
  for (int i = 0; i < lines; ++i) MSGPUT(fixtext::trim(s.text[static_cast<std::size_t>(i)]));
  MSGUSE(0);
  MSGPUT(" ");
  MSGUSE(0);
}

// A record this program does not interpret: reported once per call by its name.
void not_interpreted(InterfaceReaderState& s, int index) {
  bool& reported = s.not_interpreted[static_cast<std::size_t>(index)];
  if (reported) return;
  reported = true;
  REAMSG(-kNotInterpreted);
  MSGTXT(record_name(index));
  MSGUSE(1);
}

// Hands a concept record to its reader for record group 1 (whose readers pass it over) and for
// group 2 until the concept stop; where the model cannot hold concepts, group 2 reports the record
// as not interpreted instead.
template <typename Read>
void concept_record(InterfaceReaderState& s, int index, Read read) {
  if (s.group != 1 && (s.group != 2 || s.concept_stop)) return;
  if (s.group == 2 && !concepts_held()) {
    not_interpreted(s, index);
    return;
  }
  read();
}

// The records each pass acts on, whatever the record group (the dispatch below passes the others
// over): only their values are converted from the file in that pass.
constexpr std::array<std::initializer_list<int>, 5> kActing = {{
    {},
    {GNODE,   BNTRCOS, GECCEN,  GECC,     MORSSOL, BGRAV,   BRIGAC,   BRIGVE, GBEAMG,  GPIPE,   GIORH,
     GUSYI,   GCHAN,   GBOX,    GBARM,    GELTH,   GTONP,   GLSEC,    GDOBO,  MAXDMP,  MAXSPR,  MGDAMP,
     MGSPRNG, MISOAL,  MISOEML, MISOHL,   MISOHNL, MISOPL,  MISOSEL,  MISTEL, MORSMEL, MORSSEL, MTEMP,
     MTENONL, MSHGLSP, MCNT,    MGMASS,   MGLDAMP, MGLMASS, SCONCEPT, TEXT,   DATE,    AMDACCL, AMDDAMP,
     AMDDISP, AMDLOAD, AMDMASS, AMDSTIFF, AMDVELO, TDNODE,  TDLOAD},
    {MORSSOL},
    {GCOORD,   BNMASS,   BNINCO,   BNBCD,    BNDOF,    BELFIX,   GELMNT1,  GUNIVEC,  BNDISPL,  BNLOAD,
     BNACCLO,  BNTEMP,   BNLOAX,   GSETMEMB, GSLAYER,  GSLPLATE, GSLSTIFF, GSEPSPEC, SCONCEPT, SPROSELE,
     SPROSECT, SPROMATR, SPROSEGM, SPROHYDR, SPROCODE, SPROORIE, SPROECCE, SPROPILE, SPROSOIL},
    {BLDEP, GELREF1, BEUSLO, BELLO2, BEUVLO, BELOAD1, BEISTE, BELLAX, GSETMEMB, TDSETNAM, TDSECT, TDMATER,
     TDSCONC, SCONMESH, SCONPLIS},
}};

// Per pass and table index: whether the pass acts on the record.
const std::array<std::array<bool, kRecordNames + 1>, 5>& acting() {
  static const auto table = [] {
    std::array<std::array<bool, kRecordNames + 1>, 5> t{};
    for (std::size_t pass = 1; pass < t.size(); ++pass)
      for (int index : kActing[pass]) t[pass][static_cast<std::size_t>(index)] = true;
    return t;
  }();
  return table;
}

// Whether the current pass uses the values of the record named name: those of IDENT and IEND,
// which every pass reads, and of the records it acts on. The name's table index is kept from the
// last call, since records of one kind come in runs.
bool values_used(std::string_view name) {
  static char last[kCardNameWidth] = {};
  static int last_index = 0;
  if (name.size() != kCardNameWidth) return true;
  if (std::memcmp(name.data(), last, kCardNameWidth) != 0) {
    std::memcpy(last, name.data(), kCardNameWidth);
    last_index = record_index(name);
  }
  const InterfaceReaderState& s = reader_state();
  return last_index == IDENT || last_index == IEND ||
         acting()[static_cast<std::size_t>(s.pass)][static_cast<std::size_t>(last_index)];
}

// Hands the record of table index to the reader that the pass and the record group assign to it;
// a record without one is passed over. IDENT and IEND are the caller's.
void dispatch(InterfaceReaderState& s, int index, int& status) {
  if (!acting()[static_cast<std::size_t>(s.pass)][static_cast<std::size_t>(index)]) return;
  const int g = s.group;
  const bool details = element_details(g);
  std::span<float> v(s.values);
  const int n = s.count;
  bool& ok = s.record_ok;
  switch (s.pass) {
    case 1:
      switch (index) {
        case GNODE:
          RGNODE(g, v, n, ok, status);
          ++s.nodes_read;
          break;
        case BNTRCOS:
          RBNTRC(g, v, n, ok, status);
          break;
        case GECCEN:
          if (details) RGECCN(g, v, n, ok, status);
          break;
        case GECC:
          if (details) RGECC(g, v, n, ok, status);
          break;
        case MORSSOL:
          s.need_pass2 = true;
          break;
        case BGRAV:
          RBGRAV(g, v, n, ok, status);
          break;
        case BRIGAC:
        case BRIGVE:
          RBRIGA(g, v, n, index == BRIGAC ? 1 : 2, ok, status);
          break;
        case GBEAMG:
        case GPIPE:
        case GIORH:
        case GUSYI:
        case GCHAN:
        case GBOX:
        case GBARM:
        case GELTH:
        case GTONP:
        case GLSEC:
        case GDOBO:
          if (details) RSECT(g, v, n, section_kind(index), ok, status);
          break;
        case MAXDMP:
        case MAXSPR:
        case MGDAMP:
        case MGSPRNG:
        case MISOAL:
        case MISOEML:
        case MISOHL:
        case MISOHNL:
        case MISOPL:
        case MISOSEL:
        case MISTEL:
        case MORSMEL:
        case MORSSEL:
        case MTEMP:
        case MTENONL:
        case MSHGLSP:
        case MCNT:
        case MGMASS:
        case MGLDAMP:
        case MGLMASS:
          if (details) RMAT(g, record_name(index), v, n, ok, status);
          break;
        case SCONCEPT:
          // Concept type 7 ends the concepts of record group 2: no concept record is read after it.
          if (g == 2 && !s.concept_stop && round_value(v[2]) == 7)
            s.concept_stop = true;
          else
            concept_record(s, index, [&] { RSCON1(g, v, n, ok, status); });
          break;
        case TEXT:
        case DATE:
          show_text(s);
          break;
        case AMDACCL:
        case AMDDAMP:
        case AMDDISP:
        case AMDLOAD:
        case AMDMASS:
        case AMDSTIFF:
        case AMDVELO:
        case TDNODE:
        case TDLOAD:
          not_interpreted(s, index);
          break;
        default:
          break;
      }
      break;
    case 2:
      if (index == MORSSOL && details) RMAT(g, record_name(index), v, n, ok, status);
      break;
    case 3:
      switch (index) {
        case GCOORD:
          RGCOOR(g, v, n, ok, status);
          break;
        case BNMASS:
          if (details) RBNMAS(g, v, n, ok, status);
          break;
        case BNINCO:
          if (details) RBNINC(g, v, n, ok, status);
          break;
        case BNBCD:
          RBNBCD(g, v, n, ok, status);
          break;
        case BNDOF:
          RBNDOF(g, v, n, ok, status);
          break;
        case BELFIX:
          if (details) RBELFX(g, v, n, ok, status);
          break;
        case GELMNT1:
          RGELM1(g, v, n, ok, status);
          ++s.elements_read;
          break;
        case GUNIVEC:
          if (details) RGUNIV(g, v, n, ok, status);
          break;
        case BNDISPL:
          RNLOAD(g, v, n, 1, ok, status);
          break;
        case BNLOAD:
          RNLOAD(g, v, n, 3, ok, status);
          break;
        case BNACCLO:
          RNLOAD(g, v, n, 4, ok, status);
          break;
        case BNTEMP:
          RNLOAD(g, v, n, 5, ok, status);
          break;
        case BNLOAX:
          RNLOAD(g, v, n, 6, ok, status);
          break;
        case GSETMEMB:
          RGSETM(g, v, n, ok, status);
          break;
        case GSLAYER:
        case GSLPLATE:
        case GSLSTIFF:
        case GSEPSPEC:
          if (details) RGSW(g, v, n, index - GSLAYER + kCompositeLayer, ok, status);
          break;
        case SCONCEPT:
          concept_record(s, index, [&] { RSCON3(g, v, n, ok, status); });
          break;
        case SPROSELE:
        case SPROSECT:
        case SPROMATR:
        case SPROSEGM:
        case SPROHYDR:
        case SPROCODE:
        case SPROORIE:
        case SPROECCE:
        case SPROPILE:
        case SPROSOIL:
          concept_record(s, index, [&] { RSPROP(g, v, n, ok, status); });
          break;
        default:
          break;
      }
      break;
    case 4:
      switch (index) {
        case BLDEP:
          RBLDEP(g, v, n, ok, status);
          break;
        case GELREF1:
          RGELRF(g, v, n, ok, status);
          break;
        case BEUSLO:
          RELOAD(g, v, n, 1, ok, status);
          break;
        case BELLO2:
          RELOAD(g, v, n, 2, ok, status);
          break;
        case BEUVLO:
          RELOAD(g, v, n, 3, ok, status);
          break;
        case BELOAD1:
          RELOAD(g, v, n, 4, ok, status);
          break;
        case BEISTE:
          RELOAD(g, v, n, 5, ok, status);
          break;
        case BELLAX:
          RELOAD(g, v, n, 6, ok, status);
          break;
        case GSETMEMB:
          RSETMB(g, v, n, ok, status);
          break;
        case TDSETNAM:
          RTDSET(g, v, n, s.text, ok, status);
          break;
        case TDSECT:
          if (details) RTDSCT(g, v, n, s.text, ok, status);
          break;
        case TDMATER:
          if (details) RTDMAT(g, v, n, s.text, ok, status);
          break;
        case TDSCONC:
          concept_record(s, index, [&] { RTDSCO(g, v, n, s.text, ok, status); });
          break;
        case SCONMESH:
          concept_record(s, index, [&] { RSCMSH(g, v, n, ok, status); });
          break;
        case SCONPLIS:
          concept_record(s, index, [&] { RSCPLS(g, v, n, ok, status); });
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

// ---- The passes

enum class PassEnd {
  Iend,     // IEND: the pass is complete
  Stopped,  // a reader's stop or too many record errors: the reading ends through its wind-up
  Failed,   // the file cannot be read as a whole: the reading ends at once
  Aborted,  // the abort test ended the command: the reading ends without its summary
};

// The pass number shown to the user: passes 3 and 4 are shown as 2 and 3 when pass 2 is not run.
int shown_pass(const InterfaceReaderState& s) {
  return s.pass >= 3 && !s.need_pass2 ? s.pass - 1 : s.pass;
}

// Reads one pass from IDENT to IEND.
PassEnd read_pass(InterfaceReaderState& s, bool& result, bool& fatal, int& status) {
  auto fail = [&](int number) {
    if (number != 0) issue(number, -1);
    result = false;
    fatal = true;
    return PassEnd::Failed;
  };
  auto read_failure = [&] {
    report_read_failure(s.io_status);
    return fail(0);
  };

  s.line_counter = -1;
  s.record_count = 0;
  s.node_counter = 0;
  rewind_file(s);
  // Pass 1 checks every field of the file up to IEND; the later passes read the same lines.
  set_card_filter(values_used, s.pass == 1);
  REAMSG(-kPassMessage);
  MSGINT(shown_pass(s));
  MSGUSE(0);

  read_card(s);  // the priming call: fetches the first line
  if (s.io_status != 0) return read_failure();
  if (s.eof) return fail(kEndOfFile);
  read_card(s);
  if (s.io_status != 0) return read_failure();
  if (trimmed(s.name) != "IDENT") return fail(kNotIdent);
  if (round_value(s.values[0]) != 1) return fail(kNotFirstLevel);
  if (round_value(s.values[1]) != s.type) return fail(kWrongType);
  s.record_count = 1;
  s.previous_index = IDENT;

  for (;;) {
    if (s.eof) return fail(kEndOfFile);
    if (!s.complete) {  // the rest of an over-long record: read and dropped
      read_card(s);
      if (s.io_status != 0) return read_failure();
      continue;
    }
    read_card(s);
    if (s.io_status != 0) return read_failure();
    int index = look_up(s);
    if (index == 0) {
      REAMSG(-kUnknownName);
      MSGTXT(s.name);
      MSGINT(s.line_counter);
      MSGUSE(1);
      continue;
    }
    ++s.record_count;
    if (s.progress == 0 && s.record_count % kProgressStep == 0) {
      REAMSG(-kProgress);
      MSGINT(s.record_count);
      MSGUSE(0);
    }
    if (index == IEND) return PassEnd::Iend;
    // A second IDENT: the file holds more than the superelement, which is not kept.
    if (index == IDENT) return fail(kSecondIdent);
    // A long file can be stopped at its next record; the READ command then deletes what was read.
    if (TRMNAT()) return PassEnd::Aborted;
    s.record_ok = true;
    dispatch(s, index, status);
    if (status != 0) {
      // A reader's stop leaves the superelement incomplete: the reading has failed.
      MSGPUT("Reading of superelement stopped.");
      MSGPUT("Superelement is not complete.");
      MSGUSE(-1);
      result = false;
      fatal = true;
      return PassEnd::Stopped;
    }
    if (!s.record_ok) {
      result = false;
      s.record_ok = true;
      ++s.errors;
      REAMSG(-kRecordError);
      MSGINT(s.line_counter);
      MSGTXT(record_name(index));
      MSGUSE(0);
      if (s.errors > kMaxRecordErrors) {
        issue(kTooManyErrors, 3);
        fatal = true;
        return PassEnd::Stopped;
      }
    }
  }
}

// The end of a reading that did not fail as a whole: the file rewound, the unit vectors (which
// serve only while the file is read) deleted, and, unless a reader or an abort stopped it, the
// summary.
void wind_up(const InterfaceReaderState& s, int status, bool summary) {
  rewind_file(s);
  if (element_details(s.group)) delete_unit_vectors();
  if (status != 0 || !summary) return;
  int load_cases = 0;
  CNTLOD(kLoadCaseCount, load_cases);
  REAMSG(-kNodesRead);
  REAMSG(-kElementsRead);
  REAMSG(-kLoadCasesRead);
  MSGINT(s.nodes_read);
  MSGINT(s.elements_read);
  MSGINT(load_cases);
  MSGUSE(0);
}

}  // namespace

// Reads the first-level superelement of the given type from the interface file into the current
// superelement.
void REASEL(int mode, float unit_vector_tolerance, int unit, int type, bool formatted, bool& result,
            bool& fatal) {
  InterfaceReaderState& s = reader_state();
  s = InterfaceReaderState{};
  s.group = mode % 10;
  s.progress = mode / 10;
  s.unit = unit;
  s.formatted = formatted;
  s.tolerance = unit_vector_tolerance;
  s.type = type;
  result = true;
  fatal = false;
  BTRNEW(s.sets, 1, 1, true);
  int status = 0;
  PassEnd end = PassEnd::Iend;
  for (s.pass = 1;;) {
    end = read_pass(s, result, fatal, status);
    if (end != PassEnd::Iend || s.pass == 4) break;
    s.pass = s.pass == 1 && !s.need_pass2 ? 3 : s.pass + 1;
  }
  set_card_filter(nullptr, true);
  if (end != PassEnd::Failed) wind_up(s, status, end != PassEnd::Aborted);
  BTRFRE(s.sets);
  // The nodes and elements met serve only this read: their memory goes with it.
  s.nodes_met.release();
  s.elements_met.release();
}

// Puts the lines of reader message -number into the message buffer.
void REAMSG(int number) {
  if (number >= 0) {
    MSGILL("REAMSG", "\"I\" MUST BE NEGATIVE, I=", number);
    return;
  }
  long long n = -static_cast<long long>(number);
  if (n > kMessageCount) {
    MSGILL("REAMSG", "NO ERRROR MESSAGE CORRESPONDING TO I=", number);
    return;
  }
  const ReaderMessage& m = kMessages[n - 1];
  for (int i = 0; i < m.count; ++i) MSGPUT(m.lines[static_cast<std::size_t>(i)]);
}

namespace {
// At namespace scope: the record readers reach it for every record, and a function's own static
// would be tested for its construction at each call.
InterfaceReaderState reader_state_record;
}  // namespace

// The reader's state.
InterfaceReaderState& reader_state() {
  return reader_state_record;
}

// The record name of table index 1..117; blanks for any other index.
std::string_view record_name(int index) {
  if (index < 1 || index > kRecordNames) return kBlankName;
  return kNames[static_cast<std::size_t>(index - 1)];
}

// The table index of a record name; 0 when not in the table.
int record_index(std::string_view name) {
  std::string_view key = trimmed(name);
  auto it = std::lower_bound(kByName.begin(), kByName.end(), key,
                             [](const NameEntry& e, std::string_view k) { return e.name < k; });
  return it != kByName.end() && it->name == key ? it->index : 0;
}

// Reads the next piece of the current over-long record for a reader that continues it.
bool read_record_piece(std::span<float> values, int& count, bool& record_ok, int& status) {
  InterfaceReaderState& s = reader_state();
  if (s.eof || s.complete) {
    issue(s.eof ? kEndOfFile : kEndOfRecord, -1);
    record_ok = false;
    return false;
  }
  read_card(s, values, count);
  if (s.io_status != 0) {
    report_read_failure(s.io_status);
    status = s.io_status;
    record_ok = false;
    return false;
  }
  return true;
}

}  // namespace korval
