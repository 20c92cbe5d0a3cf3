# make        build prask (build/prask)
# make run    build, then edit a scratch copy of examples/WIN.INI with examples/SETUP.CMD
# make test   build and run every test, normally and under ASan + UBSan
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
RUN_DIR    := $(BUILD)/run

.PHONY: all build test test-plain test-asan run clean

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

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
