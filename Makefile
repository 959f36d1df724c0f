# KORVAL: build, test and run.
#   make run    build a Release korval and run it on the bundled example
#   make test   install what is missing, build with sanitizers, run every test and each benchmark once
#   make bench  build the benchmarks in Release, run the bulk-command ones at full size (up to 10^6
#               nodes) and print the table of figures that the README shows
#   make tidy   run clang-tidy over the sources (not part of CI)
#   make format reformat the sources with clang-format
#   make e2e-refresh  rewrite the expected files of the whole-run cases (tests/e2e/cases) after a reviewed change

JOBS       ?= $(shell nproc 2>/dev/null || echo 4)
TEST_DIR   ?= build/test
BENCH_DIR  ?= build/bench
REL_DIR    ?= build/release
DEB_PKGS    = g++ cmake make googletest libgtest-dev libgmock-dev libbenchmark-dev gfortran ghostscript libsqlite3-dev hp2xx librsvg2-bin libxml2-utils netpbm pngcheck imagemagick libx11-dev xvfb x11-apps
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all test bench run deps tidy format clean e2e-refresh

all: test

deps:
	@missing=""; for p in $(DEB_PKGS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DKORVAL_SANITIZE=ON -DKORVAL_WERROR=ON -DKORVAL_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DKORVAL_TESTS=OFF -DKORVAL_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@echo "== whole run with a memory limit, on the build without sanitizers"; \
	  bash tests/e2e/runs/memory_limit.sh $(BENCH_DIR)/korval
	@set -e; for b in $(BENCH_DIR)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; echo "== $$b (smallest size, once)"; \
	  KORVAL_BENCH_SMOKE=1 "$$b" --benchmark_min_time=0.001; \
	done

# The benchmarks behind the README's table, each at every size (the 10^5 run gives 10^6 / 10^5), their
# output kept in $(BENCH_DIR)/bench.txt and the table printed from it.
BENCH_RUNS = \
  "bench_read --benchmark_filter=BM_Read/.*/formatted:1" \
  "bench_write --benchmark_filter=BM_Write/[0-9]*/1/" \
  "bench_include --benchmark_filter=BM_Include/.*/100/" \
  "bench_modeldb --benchmark_filter=CreateNodes" \
  "bench_bulk" \
  "bench_bcload" \
  "bench_delete" \
  "bench_sets --benchmark_filter=DefineSet"

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DKORVAL_TESTS=OFF -DKORVAL_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@set -ef; : > $(BENCH_DIR)/bench.txt; for run in $(BENCH_RUNS); do \
	  set -- $$run; echo "== $$*"; $(BENCH_DIR)/bench/$$@ 2>&1 | tee -a $(BENCH_DIR)/bench.txt; \
	done
	@echo; awk -f bench/table.awk $(BENCH_DIR)/bench.txt

run: deps
	cmake -S . -B $(REL_DIR) -DCMAKE_BUILD_TYPE=Release -DKORVAL_TESTS=OFF
	cmake --build $(REL_DIR) -j $(JOBS)
	@if [ ! -x $(REL_DIR)/korval ] || [ ! -f examples/run.sh ]; then \
	  echo "make run: the korval program and its bundled example do not exist yet;"; \
	  echo "the support libraries are built and tested by 'make test'."; \
	  exit 1; \
	fi
	cd examples && ./run.sh ../$(REL_DIR)/korval

e2e-refresh: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DKORVAL_SANITIZE=ON -DKORVAL_WERROR=ON -DKORVAL_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS) --target korval ifgen korval_pty
	@for c in tests/e2e/cases/*/; do bash tests/e2e/run_case.sh --refresh --ifgen $(TEST_DIR)/tests/ifgen/ifgen \
	  --pty $(TEST_DIR)/tests/e2e/korval_pty $(TEST_DIR)/korval "$$c" || exit 1; done
	@git status --short tests/e2e/cases 2>/dev/null || true

tidy:
	cmake -S . -B $(TEST_DIR) -DKORVAL_SANITIZE=ON -DKORVAL_TESTS=ON
	run-clang-tidy -p $(TEST_DIR) -quiet '^$(CURDIR)/(support|shell|platform|modeldb|cmdinput|assembly|interface|optimiser|graphics|picture)/'

format:
	find support shell platform modeldb cmdinput picture assembly graphics tests bench examples -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
