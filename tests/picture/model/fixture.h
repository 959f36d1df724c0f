// The fixture of the model display's tests: the program started on a new
// model as the command loop finds it, small models made through the put/get
// library, and a hardcopy device code (13) served by the recording driver, so
// that the orders the drawing sends can be counted.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/core/dispatch.h"
#include "graphics/core/drvblock.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/model/model.h"
#include "picture/picture.h"
#include "tests/assembly/session.h"
#include "tests/graphics/recdrv.h"

namespace korval::testkit {

// The rotation by angle degrees about z, and a translation.
inline TransformationMatrix turned_z(float degrees, float tx = 0.0F, float ty = 0.0F, float tz = 0.0F) {
  const float a = degrees * 3.14159265F / 180.0F;
  return {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1, tx, ty, tz};
}

class ModelSession : public LoopSession {
 protected:
  static constexpr int kRecordedDevice = 13;

  void TearDown() override {
    reset_recording();
    LoopSession::TearDown();
  }

  // A first-level superelement type with nodes (type, 1, n) at the points and elements of an
  // element type over node numbers (from 1); the node records come back in nodes.
  void first_level(int type, const std::vector<std::array<float, 3>>& points,
                   const std::vector<std::pair<int, std::vector<int>>>& elements,
                   std::vector<int>* nodes = nullptr) {
    ASSERT_EQ(create_superelement(type, kOriginRead), 0);
    int status = 0;
    CURSEL(type, 0, status);
    std::vector<int> made;
    for (std::size_t n = 0; n < points.size(); ++n) {
      int node = IPNONE;
      NEWNOD({type, 1, static_cast<int>(n) + 1}, points[n], node, status);
      ASSERT_EQ(status, 0);
      made.push_back(node);
    }
    int number = 0;
    for (const auto& [element_type, ns] : elements) {
      std::vector<int> pointers;
      for (int k : ns) pointers.push_back(made[static_cast<std::size_t>(k - 1)]);
      int element = IPNONE;
      NEWELB(element_type, number++, true, pointers, static_cast<int>(pointers.size()), element, status);
      ASSERT_EQ(status, 0);
    }
    if (nodes != nullptr) *nodes = made;
  }

  // An assembly type (created when missing).
  void assembly(int type) { ASSERT_EQ(create_superelement(type, kOriginAssembly), 0); }

  // Includes a new instance of child in parent with transformation t; its instance number and
  // superelement element.
  int include(int parent, int child, const TransformationMatrix& t, int* element_out = nullptr) {
    int instance = 0, status = 0, element = IPNONE;
    NEWASU(parent, child, instance, status);
    EXPECT_EQ(status, 0);
    CURSEL(parent, 0, status);
    NEWELS(child, instance, 0, 0, 0, element, status);
    EXPECT_EQ(status, 0);
    PELTMT(element, t);
    if (element_out != nullptr) *element_out = element;
    return instance;
  }

  // Makes the recorded device current and open, its open's requests forgotten.
  void record() {
    set_driver(device_type_of(kRecordedDevice), record_driver);
    DriverScript& s = recording().script;
    s.items.assign(18, 0);
    s.items[15] = 2;
    s.items[17] = 16;
    s.reals = {0.2F, 0.28F, 10000.0F, 1.0F, 0.0001F, 1.0F};
    ACTDEV(kRecordedDevice);
    INIDEV();
    recording().requests.clear();
  }

  // The points drawn to (pen down) since the last clear.
  static int draws() {
    int n = 0;
    for (const DriverRequest& q : recording().requests)
      if (q.code == kExecuteOrder && !q.words.empty() && order_class_of(q.words[0]) == kPointOrder &&
          order_subtype_of(q.words[0]) == kDrawPoint)
        ++n;
    return n;
  }

  // The drawn points as (x, y) in the device's units.
  static std::vector<std::array<float, 2>> drawn_points() {
    std::vector<std::array<float, 2>> out;
    for (const DriverRequest& q : recording().requests)
      if (q.code == kExecuteOrder && q.words.size() >= 3 && order_class_of(q.words[0]) == kPointOrder &&
          order_subtype_of(q.words[0]) == kDrawPoint)
        out.push_back({std::bit_cast<float>(q.words[1]), std::bit_cast<float>(q.words[2])});
    return out;
  }

  // The character counts of the text orders.
  static std::vector<int> text_lengths() {
    std::vector<int> out;
    for (const DriverRequest& q : recording().requests)
      if (q.code == kExecuteOrder && !q.words.empty() && order_class_of(q.words[0]) == kTextOrder)
        out.push_back(order_value_of(q.words[0]));
    return out;
  }

  // The number of text orders.
  static int texts() {
    int n = 0;
    for (const DriverRequest& q : recording().requests)
      if (q.code == kExecuteOrder && !q.words.empty() && order_class_of(q.words[0]) == kTextOrder) ++n;
    return n;
  }
};

}  // namespace korval::testkit
