// Order scripts: the tests drive a driver entry directly through the driver
// interface block, as the core's dispatcher would, one request at a time
// (or, made without an entry, hand each order to the core's ORDOUT, which
// sends it to the current device):
// orders (an order word and its operands, the length set from them), control
// letters with their status word and parameter words, and the three other
// requests. Reals travel as their bit patterns, as the core sends them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"

namespace korval::testkit {

// An operand: an integer or a real.
using Operand = std::variant<int, float>;

class OrderScript {
 public:
  explicit OrderScript(DriverEntry entry) : entry_(entry) {}

  // Sends the order word with its operands (order length = 1 + operands).
  void order(std::int32_t word, std::initializer_list<Operand> operands = {}) {
    std::vector<Operand> all(operands);
    order(word, std::span<const Operand>(all));
  }
  void order(std::int32_t word, std::span<const Operand> operands) {
    DriverBlock& b = driver_block();
    b.return_flag() = 0;
    b.order_length() = 1 + static_cast<int>(operands.size());
    b.order_word() = word;
    for (std::size_t i = 0; i < operands.size(); ++i) {
      const Operand& o = operands[i];
      b.order[3 + i] = std::holds_alternative<int>(o) ? std::get<int>(o) : word_of(std::get<float>(o));
    }
    run(kExecuteOrder);
  }
  // An order of class, kind and value (value * 256 + kind * 16 + class).
  void csv(int cls, int kind, int value, std::initializer_list<Operand> operands = {}) {
    order(order_csv(cls, kind, value), operands);
  }
  // A point order of kind (1 move, 3 draw, 5 point A, 9 point B), z = 0 as the core sends it.
  void point(int kind, float x, float y) { csv(kPointOrder, kind, 0, {x, y, 0.0F}); }
  void move(float x, float y) { point(kMovePoint, x, y); }
  void draw(float x, float y) { point(kDrawPoint, x, y); }
  // The picture boundary: class 10 with operand id (0 the end).
  void picture(int id) { order(order_cv(kPictureBoundary, id)); }
  // A text order of kind 1: the characters packed two to a word.
  void text(const std::string& chars) {
    std::vector<Operand> words;
    for (std::size_t i = 0; i < chars.size(); i += 2) {
      int w = static_cast<unsigned char>(chars[i]) << 8;
      if (i + 1 < chars.size()) w |= static_cast<unsigned char>(chars[i + 1]);
      words.emplace_back(w);
    }
    order(order_csv(kTextOrder, 1, static_cast<int>(chars.size())), std::span<const Operand>(words));
  }

  // A closed polygon through the points with the fill style: the style, a move to the first point,
  // draws to the others and back to the first, the style 0.
  void polygon(int style, const std::vector<std::pair<float, float>>& points) {
    csv(kAttributeOrder, kFillStyleAttribute, style);
    move(points[0].first, points[0].second);
    for (std::size_t i = 1; i < points.size(); ++i) draw(points[i].first, points[i].second);
    draw(points[0].first, points[0].second);
    csv(kAttributeOrder, kFillStyleAttribute, 0);
  }
  // A text of the characters from P towards A (the end of its baseline), up to B.
  void text_at(float x, float y, float ax, float ay, float bx, float by, const std::string& chars) {
    move(x, y);
    point(kUpVectorPoint, bx, by);
    point(kBaselinePoint, ax, ay);
    text(chars);
  }
  // A pattern definition of the core's layout: number, rows, columns, then cells, in orders of at
  // most piece (119) operands, each further one beginning with the number + 256.
  void define_pattern(int number, int rows, int columns, const std::vector<int>& cells,
                      std::size_t piece = 119) {
    std::size_t at = 0;
    for (bool first = true; first || at < cells.size(); first = false) {
      std::vector<Operand> words;
      if (first)
        words = {number, rows, columns};
      else
        words = {number + 256};
      while (words.size() < piece && at < cells.size()) words.emplace_back(cells[at++]);
      order(order_csv(kColourOrder, 2, static_cast<int>(words.size())), std::span<const Operand>(words));
    }
  }

  // A control letter with its status word and parameter words P0 on.
  void control(int letter, int status = 0, std::initializer_list<std::int32_t> params = {}) {
    DriverBlock& b = driver_block();
    const int value =
        letter >= '@' && letter <= 'J' ? kControlValue[static_cast<std::size_t>(letter - '@')] : 0;
    b.control = control_word(value, letter);
    b.status = status;
    int n = 0;
    for (std::int32_t p : params) b.P(n++) = p;
    run(kControlRequest);
  }
  // '@' with the option digit, the device code and the ten open options, as NITDEV sends it.
  void open(int code, std::initializer_list<int> options, int digit = 0) {
    DriverBlock& b = driver_block();
    run(kInitialise);
    b.param.fill(0);
    b.P(1) = code * 256 + 2;
    int n = 5;
    for (int o : options) b.P(n++) = o;
    b.control = control_word(16, kOpenLetter);
    b.status = digit;
    run(kControlRequest);
  }
  // 'C': the pending status handed over.
  int status() {
    control(kClearLetter);
    return driver_block().status;
  }
  void release() { run(kRelease); }
  void run(int request) {
    if (entry_ != nullptr)
      entry_(request);
    else if (request == kExecuteOrder)
      ORDOUT();
  }

 private:
  DriverEntry entry_;
};

}  // namespace korval::testkit
