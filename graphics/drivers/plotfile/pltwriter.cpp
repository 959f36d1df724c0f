#include "graphics/drivers/plotfile/pltwriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/fortfmt.h"
#include "support/units.h"

namespace korval {

namespace {

enum class WriterState { Idle, Open, Ended };

// The writer's record.
struct PlotWriter {
  WriterState state = WriterState::Idle;
  int unit = 0;
  std::array<float, kPlotRecordValues> record{};
  int position = 1;  // where the next value goes, 1 to 200
  std::array<float, 10> staged{};
  std::vector<std::pair<int, int>> failed;  // units whose output failed, with the first status
};

PlotWriter& writer() {
  static PlotWriter w;
  return w;
}

int failure_of(int unit) {
  for (const auto& [u, status] : writer().failed)
    if (u == unit) return status;
  return 0;
}

void keep_failure(int unit, int status) {
  if (status != kIoOk && failure_of(unit) == 0) writer().failed.emplace_back(unit, status);
}

// Writes the record buffer as one record of the plot's unit.
void PLTREC() {
  PlotWriter& w = writer();
  if (!w.failed.empty() && failure_of(w.unit) != 0) return;
  std::array<float, kPlotRecordValues> out = w.record;
  if constexpr (std::endian::native == std::endian::big) {
    for (float& v : out) v = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<std::uint32_t>(v)));
  }
  keep_failure(w.unit, unit_write_unformatted(w.unit, out.data(), sizeof out));
}

// Appends n staged values to the record buffer, writing every record that fills.
void PLTPUT(int n) {
  PlotWriter& w = writer();
  for (int i = 0; i < n;) {
    const int free = kPlotRecordValues - w.position + 1;
    const int take = std::min(free, n - i);
    std::copy_n(w.staged.begin() + i, take, w.record.begin() + (w.position - 1));
    w.position += take;
    i += take;
    if (w.position > kPlotRecordValues) {
      PLTREC();
      w.position = 1;
    }
  }
}

// Appends one triple.
void put_triple(float x, float y, float code) {
  PlotWriter& w = writer();
  if (w.position + 2 < kPlotRecordValues) {  // the common case: the triple fits before the record's end
    float* at = w.record.data() + (w.position - 1);
    at[0] = x;
    at[1] = y;
    at[2] = code;
    w.position += 3;
    return;
  }
  w.staged[0] = x;
  w.staged[1] = y;
  w.staged[2] = code;
  PLTPUT(3);
}

// Pads the record that holds the end triple with zero triples; the values past its end are dropped.
void PLTPAD() {
  PlotWriter& w = writer();
  if (w.position <= 1) return;
  std::fill(w.record.begin() + (w.position - 1), w.record.end(), 0.0F);
  PLTREC();
}

// Writes the two end records and steps back over the second.
void PLTEND() {
  PlotWriter& w = writer();
  for (int pass = 0; pass < 2; ++pass) {
    for (int group = 0; group < kPlotRecordValues / 10; ++group) {
      for (int k = 0; k < 10; ++k)
        w.staged[static_cast<std::size_t>(k)] = -static_cast<float>(group * 10 + k + 1);
      PLTPUT(10);
    }
  }
  if (failure_of(w.unit) == 0) keep_failure(w.unit, unit_backspace(w.unit));
}

// The end of the plot: the state, the padding, the end records.
void end_plot() {
  PlotWriter& w = writer();
  w.state = WriterState::Ended;
  PLTPAD();
  w.position = 1;
  PLTEND();
}

// A fresh start on unit.
void fresh_start(int x, int unit) {
  PlotWriter& w = writer();
  w.unit = unit;
  w.position = 1;
  w.state = WriterState::Open;
  std::erase_if(w.failed, [unit](const std::pair<int, int>& f) { return f.first == unit; });
  put_triple(static_cast<float>(x), static_cast<float>(unit), static_cast<float>(kPlotBegin));
}

}  // namespace

void PLOTS(int x, int unit) {
  PlotWriter& w = writer();
  const bool broken = (w.state == WriterState::Open && (w.position < 1 || w.position > kPlotRecordValues)) ||
                      (w.state == WriterState::Ended && w.position != 1);
  if (broken) {
    unit_write_line(kStdOutputUnit, " OPEN STATUS PLOTS: INDX,IUT,IEND" + fortfmt::format_I(w.position, 10) +
                                        fortfmt::format_I(w.unit, 10) +
                                        fortfmt::format_I(w.state == WriterState::Open ? 1 : 2, 10));
    fresh_start(x, unit);
    return;
  }
  switch (w.state) {
    case WriterState::Idle:
      fresh_start(x, unit);
      break;
    case WriterState::Open:
      if (unit == w.unit) return;
      unit_write_line(kStdOutputUnit,
                      " **IRREGULAR OPEN CALL ENCOUNTERED TO PLOT FILE:" + fortfmt::format_I(unit, 5));
      put_triple(0.0F, 0.0F, static_cast<float>(kPlotEnd));
      end_plot();
      fresh_start(x, unit);
      break;
    case WriterState::Ended:
      if (unit == w.unit) {
        std::erase_if(w.failed, [unit](const std::pair<int, int>& f) { return f.first == unit; });
        w.state = WriterState::Open;
        return;
      }
      fresh_start(x, unit);
      break;
  }
}

void PLTMOV(float x, float y, int code) {
  put_triple(x, y, static_cast<float>(code));
  if (code >= 32) end_plot();
}

void PLTFRM() {
  put_triple(0.0F, 0.0F, static_cast<float>(kPlotFrame));
}

void PLTPEN(int pen) {
  put_triple(static_cast<float>(pen), 0.0F, static_cast<float>(kPlotPen));
}

int plot_file_status(int unit) {
  return failure_of(unit);
}

void reset_plot_writer() {
  writer() = PlotWriter{};
}

}  // namespace korval
