# The two set-up commands of the README, and a few helpers. Thin wrappers over CMake/CTest.

BUILD_DIR ?= build
BENCH_DIR ?= build-release
JOBS ?= $(shell nproc)

.PHONY: run test build deps test-deps bench clean shots

deps:
	bash scripts/install-deps

test-deps:
	bash scripts/install-deps --with-tests

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/shell/cubbyhold

test: test-deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)
	bash scripts/test-env ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCUBBYHOLD_BUILD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bash scripts/run-benchmarks $(BENCH_DIR)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR)

# Pictures of every view state (light and dark, scale 1 and 2) in $(BUILD_DIR)/shots/.
shots: test-deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target gallery
	rm -rf $(BUILD_DIR)/shots
	bash scripts/test-env tests/support/run-test x11 $(BUILD_DIR)/tests/gallery/gallery --out $(abspath $(BUILD_DIR))/shots
