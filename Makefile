# The README's commands. `make play` and `make test` install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: play test deps build install bench assets clean sanitize fuzz soak web serve web-test

deps:
	@scripts/install-deps

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/zorvane $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B build-asan -DZORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS) --timeout 600

# Every fuzz target of tests/fuzz (clang, libFuzzer, ASan and UBSan) for FUZZ_SECONDS each, from the
# seed corpora in tests/fuzz/corpus; fails on any finding (the input is kept in build-fuzz/fuzz-findings).
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps --fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZORVANE_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	scripts/fuzz build-fuzz $(FUZZ_SECONDS) $(JOBS)

# The autopilot for SOAK_FRAMES frames (the two modes in turn) under the sanitizers; fails on any
# report or when the peak memory of the whole run is above that of its first tenth.
SOAK_FRAMES ?= 2000000
soak: deps
	cmake -S . -B build-asan -DZORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build build-asan -j $(JOBS) --target zorvane
	scripts/soak build-asan/zorvane $(SOAK_FRAMES)

# Every figure: the in-process benchmarks, then the windowed game under Xvfb: the battle on the
# path the game picks (the blits) against chromium-bsu, the battle on the GL path, the menu, the
# splash, and the battle at 1080 x 1920.
bench:
	@scripts/install-deps --bench
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zorvane zorvane_bench
	$(BUILD)/zorvane_bench $(BENCH_ARGS)
	bench/windowed --rounds 1 --peer $(BUILD)/zorvane
	bench/windowed --rounds 1 --path gl $(BUILD)/zorvane
	bench/windowed --rounds 1 --scene menu $(BUILD)/zorvane
	bench/windowed --rounds 1 --scene splash $(BUILD)/zorvane
	bench/windowed --rounds 1 --scale 2 $(BUILD)/zorvane

assets:
	@scripts/install-deps --assets
	tools/assets/build

# The browser build (emscripten) into build-web/, served on port 8000 of every interface, and its
# tests in Debian's chromium (they compare with the headless driver, so they build it too).
WEB_BUILD ?= build-web
WEB_PORT ?= 8000

web:
	@scripts/install-deps --web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) >/dev/null
	cmake --build $(WEB_BUILD) -j $(JOBS)

serve: web
	node web/serve.mjs $(WEB_BUILD) $(WEB_PORT)

web-test: web build
	@cd web && { [ -f node_modules/playwright-core/package.json ] || npm ci --no-audit --no-fund --loglevel=error; }
	cd web && ZORVANE_WEB_BUILD=$(CURDIR)/$(WEB_BUILD) ZORVANE_BINARY=$(CURDIR)/$(BUILD)/zorvane \
	  node --test --test-concurrency=1 tests/

# Installs the built game (default prefix /usr/local; `make install PREFIX=~/.local` for one user).
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD) build-asan build-fuzz $(WEB_BUILD)
