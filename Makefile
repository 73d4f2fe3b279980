# The two set-up commands of the README, and a few helpers. Thin wrappers over CMake/CTest.

BUILD_DIR ?= build
TEST_DIR ?= build-asan
BENCH_DIR ?= build-release
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 4
JOBS ?= $(shell nproc)
# Where make install puts Cubbyhold: the user's own ~/.local, or /usr/local for root.
PREFIX ?= $(if $(filter 0,$(shell id -u)),/usr/local,$(HOME)/.local)

# Compiler caches keyed on paths relative to the checkout, so that every clone of the
# repository on a machine shares one cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: run test build deps test-deps bench fuzz fuzz-build clean shots shots-manifest install package package-check

deps:
	bash scripts/install-deps

test-deps:
	bash scripts/install-deps --with-tests

# The program's own build: no tests or benchmarks, so neither their packages nor their
# hundreds of targets are needed to run Cubbyhold.
$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUBBYHOLD_BUILD_TESTS=OFF -DCUBBYHOLD_BUILD_BENCH=OFF

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target cubbyhold
	$(BUILD_DIR)/src/shell/cubbyhold

# The program, its desktop entry, icons, AppStream metadata and translation under PREFIX.
install: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target cubbyhold
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

# A Debian package of the same, in $(BUILD_DIR)/.
package: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target cubbyhold
	cd $(BUILD_DIR) && cpack -G DEB

# The package unpacked into a temporary root: its files checked, its program started once.
package-check: test-deps package
	bash scripts/check-package $(BUILD_DIR)

# clang-14 by name: it is Debian 12's clang, and libFuzzer comes with it in libclang-rt-14-dev
# (scripts/install-deps installs both); a plain clang++ may be another version without that runtime.
$(FUZZ_DIR)/build.ninja:
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUBBYHOLD_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14

$(TEST_DIR)/build.ninja:
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUBBYHOLD_SANITIZE=ON

# Every test, and the program the end-to-end tests start, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; then the fuzz targets (a clang build of their own) replaying their seeds;
# then the Debian package, built from $(BUILD_DIR) (the plain build make run uses), unpacked and checked.
test: test-deps $(TEST_DIR)/build.ninja $(FUZZ_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)
	bash scripts/test-env ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	ctest --test-dir $(FUZZ_DIR) -L fuzz --output-on-failure -j $(JOBS)
	$(MAKE) package-check

fuzz-build: test-deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers

# Fuzzes every target for FUZZ_SECONDS, FUZZ_PARALLEL at once, and prints what each found.
fuzz: fuzz-build
	bash fuzz/run $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

# Every benchmark in a Release build (with the tests' stand-ins, which the model's and the
# views' benchmarks drive), its figures as JSON, then one table against the targets.
BENCHES := $(sort $(basename $(notdir $(wildcard bench/bench_*.cpp))))
bench: test-deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCUBBYHOLD_BUILD_TESTS=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target $(BENCHES)
	bash scripts/run-benchmarks $(BENCH_DIR)

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) $(BENCH_DIR) $(FUZZ_DIR)

# Pictures of every view state (light and dark, scale 1 and 2) in $(TEST_DIR)/shots/.
shots: test-deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target gallery
	rm -rf $(TEST_DIR)/shots
	bash scripts/test-env tests/support/run-test x11 $(TEST_DIR)/tests/gallery/gallery --out $(abspath $(TEST_DIR))/shots

# The gallery's pictures as reviewed, tests/gallery/manifest.txt, written anew from a run drawn
# as the test gallery_manifest draws it (offscreen, scale 1); commit it with the change that
# changed the pictures, after looking at them (make shots).
shots-manifest: test-deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target gallery
	rm -rf $(TEST_DIR)/shots-manifest
	bash scripts/test-env tests/support/run-test unit $(TEST_DIR)/tests/gallery/gallery --scale 1 --out $(abspath $(TEST_DIR))/shots-manifest
	python3 tests/gallery/manifest write $(TEST_DIR)/shots-manifest tests/gallery/manifest.txt
