// The matrix reduction estimates of PRINT (PRICPU): for each superelement
// its free, super and bandwidth counts (ESTDOF) and the solver's work and time
// for reducing its stiffness matrix and for one load case, with a TOTAL row
// when every superelement is listed.
#include <cstddef>
#include <string>
#include <vector>

#include "interface/listing.h"
#include "interface/listings.h"
#include "interface/lstframe.h"
#include "modeldb/harpen.h"
#include "support/utility.h"

namespace korval {

using namespace lstframe;

namespace {

constexpr std::size_t kSubHeadingWidth = 26;

// Put/get message: no superelements.
constexpr int kNoSuperelements = -206;
constexpr int kInformation = 0;

// The solver numbers with a name in the heading.
constexpr int kLumora = 1;
constexpr int kDunaro = 2;

// The table heading; solver 1 or 2 names the solver, any other keeps "RETRACKING".
std::vector<std::string> table_heading(int solver) {
  std::vector<std::string> lines(5, blank_line());
  place(lines[1], 24, "BANDW.");
  place(lines[1], 42, "STIFF. MATRIX REDUCTION    RETRACKING ");
  if (solver == kLumora) place(lines[1], 66, "BY LUMORA:    ");
  if (solver == kDunaro) place(lines[1], 66, "BY DUNARO:    ");
  place(lines[2], 1, "  SUPER EL.   FREE     FREE     SUPER    MFLOP       on 10MFLOP/s  per loadcase");
  place(lines[3], 1, "  TYPE        D.O.F.S  D.O.F.S  D.O.F.S  ESTIMATE    DDD:HH:MM:SS  DDD:HH:MM:SS");
  place(lines[4], 1, "  ---------   -------- -------- -------- ----------  ------------  ------------");
  return lines;
}

// The work and time estimates of one superelement.
struct Estimate {
  float mflop = 0.0F;     // millions of operations of the reduction
  float seconds = 0.0F;   // reduction time at 10 MFLOP a second
  float per_case = 0.0F;  // time of one load case
};

// The solver's estimates for free, bandwidth, super and constrained degree-of-freedom counts, in
// single precision: the elimination of the free degrees of freedom within the band, the work on
// the super degrees of freedom (three cases of their number against the free ones), and the work
// of one load case.
Estimate estimate(int free, int bandwidth, int super, int constrained) {
  const float f = static_cast<float>(free), b = static_cast<float>(bandwidth), s = static_cast<float>(super),
              c = static_cast<float>(constrained);
  const float elimination = 0.75F * b * b * (f - 0.6666667F * b);
  float super_work = 0.0F;
  if (f > 2.0F * s)
    super_work = 2.0F * s * (s * (0.5F * f - s / 3.0F) + b * (f + 0.5F - (s + b) / 2.0F));
  else if (s < f)
    super_work = 2.0F * (s * (b * ((s + f - b) / 2.0F + 1.5F) + s * (f / 6.0F + s / 3.0F)) - 0.5F * f * b);
  else
    super_work = s * (2.0F * b * (f - 0.5F * b) + s * f);
  Estimate e;
  e.mflop = (elimination + super_work) * 1.0E-6F;
  e.seconds = e.mflop / 10.0F;
  const float per_case_work = 2.0F * (b * (f - 0.5F * b) + s * f) + 2.0F * c * (s + f);
  e.per_case = per_case_work * 1.0E-6F / 10.0F;
  return e;
}

// Writes seconds as days, hours, minutes and whole seconds into the columns from first (DDD:HH:MM:SS).
void put_time(std::string& line, int first, float seconds) {
  int days = 0, hours = 0, minutes = 0;
  float rest = 0.0F;
  SECDHM(seconds, days, hours, minutes, rest);
  INTFLD(line, first, first + 2, days);
  INTFLD(line, first + 4, first + 5, hours);
  INTFLD(line, first + 7, first + 8, minutes);
  INTFLD(line, first + 10, first + 11, static_cast<int>(rest));
}

// The counts and the reduction estimate of a row.
void put_counts(std::string& line, int free, int bandwidth, int super, float mflop, float seconds) {
  INTFLD(line, 15, 22, free);
  INTFLD(line, 24, 31, bandwidth);
  INTFLD(line, 33, 40, super);
  REAFLD(line, 42, 51, 'F', 3, mflop);
  put_time(line, 54, seconds);
}

}  // namespace

// Lists the reduction estimates of every superelement (type 0, with a TOTAL row) or of one type.
void PRICPU(bool screen, int solver, int unused3, int type, int unused5, int& status) {
  (void)unused3;
  (void)unused5;
  status = 0;
  set_sub_heading(screen, "MATRIX REDUCTION ESTIMATES", kSubHeadingWidth);
  set_table_heading(table_heading(solver));
  int count = 0, instances = 0;
  CNTSEL(count, instances, status);
  if (status != 0) return;
  if (count == 0) {
    SPGMSG(kNoSuperelements);
    report_buffered_empty(screen, kInformation, kListingWidth);
    return;
  }
  KeepCurrent current(status);
  if (status != 0) return;
  new_page(screen);
  int free_sum = 0, bandwidth_sum = 0, super_sum = 0;
  float mflop_sum = 0.0F, seconds_sum = 0.0F;
  for (int sequence = 1; sequence <= count; ++sequence) {
    int t = 0, index = 0;
    GSELNO(sequence, t, index, status);
    if (status != 0) return;
    if (type != 0 && t != type) continue;
    CURSEL(t, index, status);
    if (status != 0) return;
    int free = 0, bandwidth = 0, super = 0, constrained = 0;
    ESTDOF(free, bandwidth, super, constrained, status);
    if (status != 0) return;
    const Estimate e = estimate(free, bandwidth, super, constrained);
    free_sum += free;
    bandwidth_sum += bandwidth;
    super_sum += super;
    mflop_sum += e.mflop;
    seconds_sum += e.seconds;
    std::string row = blank_line();
    if (screen && current.is(t, index)) place(row, 1, "++");
    INTFLD(row, 3, 11, t);
    put_counts(row, free, bandwidth, super, e.mflop, e.seconds);
    put_time(row, 68, e.per_case);
    if (!go_on(screen)) return;
    write_line(screen, row);
  }
  if (type != 0) return;
  std::string total = blank_line();
  place(total, 3, "TOTAL");
  put_counts(total, free_sum, bandwidth_sum, super_sum, mflop_sum, seconds_sum);
  if (!go_on(screen)) return;
  write_line(screen, total);
}

}  // namespace korval
