// The model of the WRITE benchmarks: a level-2 assembly (type 3) of n nodes
// on a square grid including one instance each of the first-level types 1 and
// 2, whose superelement elements hold the first and the second half of its
// nodes; every fourth node fixed, every seventh of the others fixed in its
// translations, every fiftieth referring to one of two transformations. The
// model is kept as plain arrays too, for the bare loops beside the write.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "assembly/mainprog.h"
#include "assembly/params.h"
#include "bench/bench_util.h"
#include "modeldb/harpen.h"
#include "modeldb/layouts.h"
#include "modeldb/togrim.h"
#include "support/numbra.h"

namespace korval::bench::write_model {

inline constexpr int kAssembly = 3;
inline constexpr std::array<int, 2> kIncluded = {1, 2};
inline constexpr int kBuffers = 150;  // the program's default pool
inline constexpr int kWriteUnit = 11;
inline constexpr float kTolerance = 0.001F;

// The model as plain arrays, for the bare loop.
struct Model {
  long n = 0;
  std::vector<std::array<float, 3>> xyz;
  std::vector<int> kind;  // 0 free, 1 fixed, 2 fixed translations
  std::vector<int> transformation;  // 0 none, else its number
  std::array<TransformationMatrix, 2> matrices{};
};

inline int code_kind(long i) {
  if (i % 4 == 0) return 1;
  if (i % 7 == 0) return 2;
  return 0;
}

inline Model plain_model(long n) {
  Model m;
  m.n = n;
  const long side = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(n))));
  m.xyz.resize(static_cast<std::size_t>(n));
  m.kind.resize(static_cast<std::size_t>(n));
  m.transformation.resize(static_cast<std::size_t>(n));
  for (long i = 1; i <= n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    m.xyz[k] = {static_cast<float>((i - 1) % side) * 0.5F, static_cast<float>((i - 1) / side) * 0.5F, 0.0F};
    m.kind[k] = code_kind(i);
    m.transformation[k] = i % 50 == 0 ? 1 + static_cast<int>((i / 50) % 2) : 0;
  }
  m.matrices[0] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  m.matrices[1] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0};
  return m;
}

// A fresh program: messages to the log hook only, program parameters at their defaults.
inline void start_program() {
  reset_params();
  start_quiet_program(kBuffers, NTPALL);
  set_tolerance_source(GETTOL);
}

// Builds the model in the open model file: the included types, the assembly with its nodes, codes,
// transformations and the two superelement elements.
inline bool build(const Model& m) {
  int status = 0, instance = 0;
  for (int type : kIncluded) {
    if (type != 1) NEWSEL(type, 0, status);
    if (status == 0) NEWASU(0, type, instance, status);
  }
  if (status == 0) NEWSEL(kAssembly, 0, status);
  if (status == 0) NEWASU(0, kAssembly, instance, status);
  std::array<int, 2> instances{};
  for (std::size_t k = 0; k < 2 && status == 0; ++k) NEWASU(kAssembly, kIncluded[k], instances[k], status);
  if (status == 0) CURSEL(kAssembly, 0, status);
  if (status != 0) return false;
  std::array<int, 2> transformations{};
  for (int t = 0; t < 2; ++t) {
    NEWTRN(t + 1, m.matrices[static_cast<std::size_t>(t)], transformations[static_cast<std::size_t>(t)], status);
    if (status != 0) return false;
  }
  const DofCodes all = {1, 1, 1, 1, 1, 1}, fixed = {1, 1, 1, 0, 0, 0};
  std::vector<int> nodes(static_cast<std::size_t>(m.n));
  for (long i = 1; i <= m.n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    int node = IPNONE;
    NEWNOD({kAssembly, 1, static_cast<int>(i)}, m.xyz[k], node, status);
    if (status != 0) return false;
    nodes[k] = node;
    if (m.kind[k] != 0) {
      int record = IPNONE;
      NEWBND(0, m.kind[k] == 1 ? all : fixed, node, IPNONE, record, status);
      if (status != 0) return false;
      PNODIP(node, 0, 2, record);
    }
    if (m.transformation[k] != 0)
      PNODIP(node, 0, 3, transformations[static_cast<std::size_t>(m.transformation[k] - 1)]);
  }
  const long half = m.n / 2;
  for (std::size_t k = 0; k < 2; ++k) {
    const long first = k == 0 ? 1 : half + 1, last = k == 0 ? half : m.n;
    int element = IPNONE;
    NEWELS(kIncluded[k], instances[k], 0, 0, static_cast<int>(last - first + 1), element, status);
    if (status != 0) return false;
    TransformationMatrix t = m.matrices[0];
    t[9] = static_cast<float>(k) * 100.0F;
    PELTMT(element, t);
    for (long i = first; i <= last; ++i)
      PELIP(element, static_cast<int>(i - first + 1), 5, nodes[static_cast<std::size_t>(i - 1)]);
  }
  return true;
}

}  // namespace korval::bench::write_model
