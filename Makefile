# make        build prask alone (build/prask); GoogleTest is not needed
# make run    build, then edit a scratch copy of examples/WIN.INI with examples/SETUP.CMD
# make test   build and run every test, normally and under ASan + UBSan
# make test-tsan  build and run the tests of the background threads (writing, flushing) under ThreadSanitizer
# make format-check   check the C++ sources against .clang-format (clang-format 14)
# make fuzz   build the fuzz targets with clang and run each for FUZZ_SECONDS (60)
# make bench  build Release in build-bench and time prask (BENCH_ARGS=--quick for a smoke run)
# make install         install prask (stripped), its manual page, copyright and changelog under $(DESTDIR)$(PREFIX) (/usr/local)
# make uninstall       remove what make install put there (give the same PREFIX and DESTDIR)
# make package         build the Debian package in build-package/
# make package-test    build the package and check it, lintian included (dpkg -i/-r only as root with CI=true)
# make collection      build the Ansible collection (build-collection/prask-prask-*.tar.gz)
# make collection-test build the package and the collection, run the playbooks on 20 local hosts and ansible-test sanity
# make windows         cross-compile build-win/prask.exe with mingw-w64
# make windows-test    build prask.exe and its tests with mingw-w64, run them under Wine
# make windows-package the download: $(WIN_BUILD)/prask-$(VERSION)-windows.zip
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
RUN_DIR    := $(BUILD)/run
BENCH_BUILD ?= build-bench
BENCH_ARGS ?=
PREFIX     ?= /usr/local
DESTDIR    ?=
PACKAGE_BUILD ?= build-package
COLLECTION_BUILD ?= build-collection
WIN_BUILD  ?= build-win
# The version, as project() in CMakeLists.txt names it.
VERSION    := $(shell grep -m1 '^project.prask VERSION' CMakeLists.txt | grep -o '[0-9][0-9.]*')
# The collection's tests run with the Python of Debian's Ansible (python3-yaml).
ANSIBLE_PYTHON ?= /usr/bin/python3
WIN_PACKAGE := $(WIN_BUILD)/prask-$(VERSION)-windows.zip
WIN_CMAKE  := cmake --no-warn-unused-cli -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release

# The make that CMake runs prints no "Entering directory" lines.
QUIET := -- --no-print-directory

.PHONY: all build test test-plain test-asan test-tsan run bench fuzz format-check install uninstall package package-test collection collection-test windows windows-test windows-package clean

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target prask $(QUIET)

test: test-plain test-asan

test-plain:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRASK_TESTS=ON >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) $(QUIET)
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan:
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPRASK_SANITIZE=ON -DPRASK_TESTS=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS) $(QUIET)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# The background writing and flushing of a large file are the one place where threads meet.
test-tsan:
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPRASK_TSAN=ON -DPRASK_TESTS=ON >/dev/null
	@cmake --build $(TSAN_BUILD) -j$(JOBS) --target platform_tests $(QUIET)
	ctest --test-dir $(TSAN_BUILD) --output-on-failure -j$(JOBS) -L '^platform_tests$$'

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
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPRASK_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j$(JOBS) --target prask prask_linecopy prask_durablecopy prask_benchrun
	python3 bench/run.py --build $(BENCH_BUILD) $(BENCH_ARGS)

fuzz:
	JOBS=$(JOBS) fuzz/run.sh $(FUZZ_SECONDS)

format-check:
	@.ci/format-check

install:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target prask prask_manpage prask_changelog $(QUIET)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The install rules list what is installed; uninstall.cmake runs them into a
# scratch folder to learn it, so the build must exist as for install.
uninstall:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target prask prask_manpage prask_changelog $(QUIET)
	DESTDIR="$(DESTDIR)" cmake -DBUILD="$(BUILD)" -DPREFIX="$(PREFIX)" -P cmake/uninstall.cmake

# The tested optimised build (-O2; CPack strips the debug information), without
# the tests; the package installs under /usr.
package:
	@cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRASK_TESTS=OFF >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j$(JOBS) --target prask prask_manpage prask_changelog
	cd $(PACKAGE_BUILD) && cpack -G DEB

package-test: package
	sh tests/e2e/package_test.sh $(PACKAGE_BUILD)

collection:
	@rm -f $(COLLECTION_BUILD)/prask-prask-*.tar.gz
	ansible-galaxy collection build ansible --output-path $(COLLECTION_BUILD)

# The collection installed from its tarball, the prask of the package unpacked;
# ansible-test sanity offline, on Debian's pylint, yamllint, pycodestyle and voluptuous.
collection-test: package collection
	$(ANSIBLE_PYTHON) tests/ansible/prask_output_test.py
	$(ANSIBLE_PYTHON) tests/ansible/ini_form_test.py
	$(ANSIBLE_PYTHON) tests/ansible/sanity.py
	$(ANSIBLE_PYTHON) tests/ansible/fleet_test.py --collection $(COLLECTION_BUILD)/prask-prask-*.tar.gz \
	  --deb $(PACKAGE_BUILD)/prask_*.deb

# The Windows console program, one .exe linked statically.
windows:
	@$(WIN_CMAKE) -DPRASK_TESTS=OFF >/dev/null
	@cmake --build $(WIN_BUILD) -j$(JOBS) --target prask $(QUIET)

# GoogleTest from its sources (/usr/src/googletest); the Wine prefix is
# $(WIN_BUILD)/wineprefix unless WINEPREFIX names one.
windows-test:
	@$(WIN_CMAKE) -DPRASK_TESTS=ON >/dev/null
	@cmake --build $(WIN_BUILD) -j$(JOBS) $(QUIET)
	JOBS=$(JOBS) sh tests/windows/run_under_wine.sh $(WIN_BUILD)

# prask.exe (stripped), the README and the manual page as HTML, in one
# folder prask-$(VERSION) of the zip.
windows-package: windows
	@rm -rf $(WIN_BUILD)/package $(WIN_PACKAGE) && mkdir -p $(WIN_BUILD)/package/prask-$(VERSION)
	@x86_64-w64-mingw32-strip -o $(WIN_BUILD)/package/prask-$(VERSION)/prask.exe $(WIN_BUILD)/prask.exe
	@cp README.md $(WIN_BUILD)/package/prask-$(VERSION)/
	@mandoc -T html -W warning,stop man/prask.1 > $(WIN_BUILD)/package/prask-$(VERSION)/prask.html
	@cd $(WIN_BUILD)/package && zip -q -X -r ../$(notdir $(WIN_PACKAGE)) prask-$(VERSION)
	@echo $(WIN_PACKAGE)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) $(PACKAGE_BUILD) $(COLLECTION_BUILD) $(WIN_BUILD)
