# make        build prask (build/prask)
# make run    build, then edit a scratch copy of examples/WIN.INI with examples/SETUP.CMD
# make test   build and run every test, normally and under ASan + UBSan
# make bench  build Release in build-bench and time prask (BENCH_ARGS=--quick for a smoke run)
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
RUN_DIR    := $(BUILD)/run
BENCH_BUILD ?= build-bench
BENCH_ARGS ?=
# GCC 12 at -O3 reports a false free-nonheap-object inside std::vector code;
# the benchmark build keeps it a warning.
BENCH_CXXFLAGS ?= -Wno-error=free-nonheap-object

.PHONY: all build test test-plain test-asan run bench clean

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

test: test-plain test-asan

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan:
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPRASK_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# The edit runs on a copy in $(RUN_DIR); the shipped examples stay as they are.
run: build
	@rm -rf $(RUN_DIR) && mkdir -p $(RUN_DIR)
	@cp examples/* $(RUN_DIR)/
	@echo '$$ prask /v5 /b WIN.INI SETUP.CMD'
	@cd $(RUN_DIR) && ../prask /v5 /b WIN.INI SETUP.CMD
	@echo
	@echo '--- what changed (WIN.bak -> WIN.INI) ---'
	@cd $(RUN_DIR) && diff -u --strip-trailing-cr WIN.bak WIN.INI || true
	@echo
	@echo '--- WIN.INI after the edit ---'
	@cd $(RUN_DIR) && tr -d '\r' < WIN.INI

# Release build without tests; results in bench/out/results.json.
bench:
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPRASK_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS="$(BENCH_CXXFLAGS)" >/dev/null
	@cmake --build $(BENCH_BUILD) -j$(JOBS) --target prask prask_linecopy
	python3 bench/run.py --build $(BENCH_BUILD) $(BENCH_ARGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD)
