# Front door to the CMake build. `make play` runs the game, `make test` runs every
# test in a normal and in a sanitized (address + undefined behaviour) build.

BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR  ?= Ninja
CMAKE_ARGS ?=
# Arguments for the game, e.g. make play ARGS="--lang ja".
ARGS       ?=

# Leaks are checked; the tests that start a JVM set their own options (tests/CMakeLists.txt).
SAN_ENV = ASAN_OPTIONS=$${ASAN_OPTIONS:-detect_leaks=1} \
          UBSAN_OPTIONS=$${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

.PHONY: all setup build play test test-normal test-sanitize screens bench fuzz clean

all: build

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

# Runs from the build folder so a headless screenshot lands there.
play: build
	cd $(BUILD) && ./host/quorvex4 $(ARGS)

# Both builds run even when the first one fails, so one CI run reports everything.
test: setup
	@status=0; \
	$(MAKE) test-normal || status=1; \
	$(MAKE) test-sanitize || status=1; \
	exit $$status

test-normal:
	cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SAN_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS)

# A PNG of every screen the player reaches, in both languages, by the same taps as the screen
# check: $(BUILD)/screens/ja/ and $(BUILD)/screens/en/. The pictures are written whatever the
# check finds; its findings are printed after them.
screens: build
	rm -rf $(BUILD)/screens
	@QV_SCREENS_DIR=$(abspath $(BUILD))/screens $(BUILD)/tests/unit_tests --gtest_filter='Screens/*' \
	    --gtest_brief=1 || echo "screens: the screen check found faults (above)"
	@echo "screens: $$(ls $(BUILD)/screens/ja $(BUILD)/screens/en | grep -c png) pictures in $(BUILD)/screens"

bench: build
	$(BUILD)/bench/bench

# libFuzzer programs (clang, address and undefined-behaviour checks): $(FUZZ_BUILD)/fuzz/fuzz_NAME.
fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
	      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
