// The transformation commands TRANSF, COOSYS and DTRANS and the next-number counter.
#include "assembly/transcmd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "assembly/dialogue.h"
#include "assembly/menu.h"
#include "assembly/nodesel.h"
#include "assembly/params.h"
#include "cmdinput/cmdinput.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "support/messages.h"
#include "support/numbra.h"

namespace korval {

namespace {

// Program parameters.
constexpr int kLargestNumber = 118;
constexpr int kAngleTolerance = 204;

// Dialogue numbers.
constexpr int kNumberMenu = -141;  // its one alternative END, shown under the number prompt
constexpr int kNumberPrompt = -7023;
constexpr int kSecondPointPrompt = -7024;
constexpr int kGuidingPointPrompt = -7025;
constexpr int kSystemTypeMenu = -127;
constexpr int kOutsideRange = -7019;
constexpr int kAlreadyDefined = -7020;
constexpr int kUndefinedChange = -7024;
constexpr int kUndefinedDelete = -7018;
constexpr int kNoPlane = -7021;
constexpr int kNoSpan = -219;
constexpr int kUsedBy = -407;
constexpr int kFirstTriplet = -401;
constexpr int kFurtherTriplet = -402;

// Pointer codes: a node's transformation, its first node key, a key's next key of the same node, a
// transformation's name record.
constexpr int kNodeTransformation = 3;
constexpr int kNodeFirstKey = 1;
constexpr int kKeyNext = 23;
constexpr int kTransformationName = 115;

// The kind of a cylindrical coordinate system.
constexpr int kCylindrical = 2;

// Width of a coordinate system's name.
constexpr int kSystemNameWidth = 8;

// Words a refused answer takes back: two deltas of three reals; three points of a representation
// word and three more.
constexpr int kDeltaWords = 6;
constexpr int kPointWords = 12;

using Vector = std::array<float, 3>;

// The module's record.
struct TransformationCommands {
  int next_number = 1;  // offered for a new transformation
};

TransformationCommands commands;

// The counter after number was given out: past it, never lowered.
void number_given(int number) {
  commands.next_number = std::max(commands.next_number, number + 1);
}

// Issues message number with one integer field, at the default severity.
void number_message(int number, int value) {
  KRVMSG(number);
  MSGINT(value);
  MSGUSE(-1);
}

// The length of a vector.
float length(const Vector& v) {
  return std::sqrt(DOTPRD(v, v, 3));
}

// True when a vector is long enough to be normalised: longer than 0 and not below tolerance.
bool long_enough(float l, float tolerance) {
  return l > 0.0F && l >= tolerance;
}

// How the number prompt was answered.
enum class Answer { kNumber, kEnd, kEnded };

// Reads a transformation number under the END alternative; the counter is the default unless
// without_default.
Answer read_number(bool without_default, int& number) {
  Menu menu(kNumberMenu);
  menu.title = prompt_text(kNumberPrompt);
  INTON();
  if (without_default)
    DEFOFF();
  else
    DEFINT(commands.next_number);
  const int choice = menu.read();
  if (choice < 0) return Answer::kEnded;
  if (choice != 0) return Answer::kEnd;
  number = ALTINT();
  return Answer::kNumber;
}

// Reads the three components of a delta (no default) with prompt number; false when the command
// ended.
bool read_delta(int prompt, Vector& delta) {
  static constexpr std::string_view kAxes = "XYZ";
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string text = prompt_with(prompt, kAxes.substr(i, 1));
    DEFOFF();
    delta[i] = 0.0F;
    NXTREA(delta[i], 0.0F, text);
    if (TRMNAT()) return false;
  }
  return true;
}

// The rotation whose x axis runs along v and whose xz-plane holds g on the side of positive z;
// false when v or g is too short or they are parallel within tolerance.
bool local_axes(const Vector& v, const Vector& g, float tolerance, TransformationMatrix& matrix) {
  const float lv = length(v), lg = length(g);
  // A direction of length 0 has none; a guiding delta below the tolerance gives no reliable one.
  if (!(lv > 0.0F) || !long_enough(lg, tolerance)) return false;
  Vector e1{}, guide{}, w{}, u{};
  for (std::size_t i = 0; i < 3; ++i) {
    e1[i] = v[i] / lv;
    guide[i] = g[i] / lg;
  }
  CROSPR(guide, e1, w);
  const float lw = length(w);
  if (!long_enough(lw, tolerance)) return false;
  for (float& c : w) c /= lw;
  CROSPR(e1, w, u);
  const float lu = length(u);
  if (!long_enough(lu, tolerance)) return false;
  for (float& c : u) c /= lu;
  matrix.fill(0.0F);
  std::copy(e1.begin(), e1.end(), matrix.begin());
  std::copy(w.begin(), w.end(), matrix.begin() + 3);
  std::copy(u.begin(), u.end(), matrix.begin() + 6);
  return true;
}

// Reads the two deltas until they define a plane; false when the command ended.
bool read_axes(TransformationMatrix& matrix) {
  float tolerance = 0.0F;
  GETR(kAngleTolerance, tolerance);
  for (;;) {
    Vector v{}, g{};
    if (!read_delta(kSecondPointPrompt, v) || !read_delta(kGuidingPointPrompt, g)) return false;
    if (local_axes(v, g, tolerance, matrix)) return true;
    KRVMSG(kNoPlane);
    MSGUSE(-1);
    NEWTRY(kDeltaWords);
  }
}

// Reads the number of a transformation to define (change false: a number not yet used) or to
// redefine (an existing one, record set); false at END or an ended command.
bool read_checked_number(bool change, int& number, int& record) {
  int largest = 0;
  GETI(kLargestNumber, largest);
  for (;;) {
    if (read_number(change, number) != Answer::kNumber) return false;
    int refusal = 0;
    record = IPNONE;
    if (number < 1 || number > largest) {
      refusal = kOutsideRange;
    } else {
      GIPTRN(number, record);
      if (!change && record != IPNONE) refusal = kAlreadyDefined;
      if (change && record == IPNONE) refusal = kUndefinedChange;
    }
    if (refusal == 0) return true;
    number_message(refusal, number);
    NEWTRY(1);
  }
}

// The number after the highest transformation number in use (1 when there is none).
int after_highest() {
  int count = 0;
  CNTTRN(count);
  if (count == 0) return 1;
  int record = IPNONE, number = 0;
  GSQTRN(count, record);
  TransformationMatrix unused{};
  GTRNP(record, number, unused);
  return number + 1;
}

// Reads a new coordinate system's name until it is free; false when the command ended.
bool read_system_name(std::string& name, int& name_length) {
  for (;;) {
    name.assign(kSystemNameWidth, ' ');
    DEFOFF();
    NXTTXT(name, name_length, " ", "Give name of coordinate system", kSystemNameWidth);
    if (TRMNAT()) return false;
    int record = IPNONE;
    bool found = false;
    GPENAM(name, name_length, record, found);
    if (!found) return true;
    MSGPUT("Name is already defined");
    MSGUSE(1);
    NEWTRY(1);
  }
}

// Reads origin, z-axis point and phi=0 point until they span a plane; matrix maps the system's
// local coordinates to global ones. False when the command ended.
bool read_system_points(TransformationMatrix& matrix) {
  TransformationMatrix global{};
  UNIMAT(global, 3, 4);
  for (;;) {
    std::array<float, 9> points{};
    PNTINP(3, 3, GETTOL(), kGlobalSystem, global, points);
    if (TRMNAT()) return false;
    const std::span<const float> o(points.data(), 3), a(points.data() + 3, 3), b(points.data() + 6, 3);
    Vector oa{}, ob{}, c{}, x{};
    for (std::size_t i = 0; i < 3; ++i) {
      oa[i] = a[i] - o[i];
      ob[i] = b[i] - o[i];
    }
    CROSPR(oa, ob, c);
    CROSPR(c, oa, x);
    Vector on_x{}, in_plane{};
    for (std::size_t i = 0; i < 3; ++i) {
      on_x[i] = o[i] + x[i];
      in_plane[i] = o[i] + c[i];
    }
    TransformationMatrix to_local{};
    int status = -1;
    CSY3PT(o, on_x, in_plane, 0.0F, to_local, status);
    if (status == 0) {
      INVTRN(to_local, matrix);
      return true;
    }
    // A = O, or B on the line OA: no system; nothing has been created yet.
    KRVMSG(kNoSpan);
    MSGUSE(-1);
    NEWTRY(kPointWords);
  }
}

// Issues message -407 for a transformation and the triplets of the node that uses it.
void report_use(int number, int node) {
  KRVMSG(kUsedBy);
  MSGINT(number);
  int key = IPNONE;
  GNODIP(node, 0, kNodeFirstKey, key);
  if (key == IPNONE) {
    NodeKey triplet{};
    GNODKY(node, triplet);
    KRVMSG(kFirstTriplet);
    for (int k : triplet) MSGINT(k);
  }
  for (bool first = true; key != IPNONE; first = false) {
    if (message_buffer().count >= kMessageLines) {
      // A full buffer goes out; the list goes on in the next message.
      MSGUSE(-1);
    }
    NodeKey triplet{};
    GNPTKY(key, triplet);
    KRVMSG(first ? kFirstTriplet : kFurtherTriplet);
    for (int k : triplet) MSGINT(k);
    int next = IPNONE;
    GNPTIP(key, kKeyNext, next);
    key = next;
  }
  MSGUSE(-1);
}

// The first node of the current superelement in storage order that points to record; IPNONE when
// none does.
int user_of(int record) {
  int node = IPNONE;
  GFINOD(node);
  while (node != IPNONE) {
    int pointer = IPNONE;
    GNODIP(node, 0, kNodeTransformation, pointer);
    if (pointer == record) return node;
    int next = IPNONE;
    GNXNOD(node, next);
    node = next;
  }
  return IPNONE;
}

}  // namespace

// TRANSFORMATION and CHANGE TRANSFORMATION: number, deltas, store; until END.
void TRANSF(bool change, int& status) {
  status = 0;
  for (;;) {
    int number = 0, record = IPNONE;
    if (!read_checked_number(change, number, record)) return;
    TransformationMatrix matrix{};
    if (!read_axes(matrix)) return;
    if (change) {
      PTRNP(record, number, matrix);
    } else {
      NEWTRN(number, matrix, record, status);
      if (status != 0) return;
      number_given(number);
    }
    SKPCOM();
  }
}

// COORDINATE-SYSTEM: name, type, three points; then the transformation and its name.
void COOSYS(int& status) {
  status = 0;
  std::string name;
  int name_length = 0;
  if (!read_system_name(name, name_length)) return;
  if (Menu(kSystemTypeMenu).read() < 0) return;
  MSGPUT("Define the coordinate system by giving 3 locations");
  MSGPUT("1: The origin of the coordinate system");
  MSGPUT("2: A location on the Z-Axis");
  MSGPUT("3: A location in the phi=0 plane");
  MSGUSE(0);
  TransformationMatrix matrix{};
  if (!read_system_points(matrix)) return;

  // Everything is checked: the transformation first, then its name, so that a failure leaves no
  // name behind that would block the next try.
  const int number = std::max(after_highest(), commands.next_number);
  int record = IPNONE;
  NEWTRN(number, matrix, record, status);
  if (status != 0) return;
  int name_record = IPNONE;
  bool found = false;
  NEWNAM(name, name_length, name_record, found, status);
  if (status != 0) {
    DELTRN(record);
    return;
  }
  PNAMP(name_record, pg_layouts().transformation.type, record);
  PTRNIP(record, kTransformationName, name_record);
  PTRNKD(record, kCylindrical);
  number_given(number);
}

// DELETE TRANSFORMATION: numbers until one that no node uses is deleted.
void DTRANS() {
  for (;;) {
    int number = 0;
    if (!read_integer(kNumberPrompt, number)) return;
    int record = IPNONE;
    GIPTRN(number, record);
    if (record == IPNONE) {
      number_message(kUndefinedDelete, number);
      NEWTRY(1);
      continue;
    }
    const int node = user_of(record);
    if (node != IPNONE) {
      report_use(number, node);
      NEWTRY(1);
      continue;
    }
    // A coordinate system's name goes with it: it would name a transformation that is gone.
    int name_record = IPNONE;
    GTRNPT(record, kTransformationName, name_record);
    if (name_record != IPNONE) DELNAM(name_record);
    DELTRN(record);
    return;
  }
}

// The counter's present value.
int next_transformation_number() {
  return commands.next_number;
}

// The counter back at 1.
void reset_transformation_counter() {
  commands = TransformationCommands{};
}

}  // namespace korval
