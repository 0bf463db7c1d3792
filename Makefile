# The README's commands. `make play` and `make test` install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
# Passed to every configure (CI: -DZORVANE_WERROR=ON, warnings as errors).
CMAKE_FLAGS ?=

.PHONY: play game test deps build install uninstall bench assets clean sanitize fuzz soak web serve web-test

deps:
	@scripts/install-deps --test

# Everything: the game, its tests and the tools they run.
build: deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The game alone, with only the packages it needs: no test is built (the tests are configured out
# until `make build` or `make test` configures them in again; the game is not rebuilt for that).
game:
	@scripts/install-deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zorvane

play: game
	$(BUILD)/zorvane $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B build-asan -DZORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS) --timeout 600

# Every fuzz target of tests/fuzz (clang, libFuzzer, ASan and UBSan) for FUZZ_SECONDS each, from the
# seed corpora in tests/fuzz/corpus; fails on any finding (the input is kept in build-fuzz/fuzz-findings).
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps --fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZORVANE_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	scripts/fuzz build-fuzz $(FUZZ_SECONDS) $(JOBS)

# The autopilot for SOAK_FRAMES frames (the two modes in turn) under the sanitizers; fails on any
# report or when the peak memory of the whole run is above that of its first tenth. Then
# SOAK_BATTLES battles played the players' ways, each replay checked against its battle in every
# frame (scripts/replay-trials), under the sanitizers too.
SOAK_FRAMES ?= 2000000
SOAK_BATTLES ?= 1000
soak:
	@scripts/install-deps
	cmake -S . -B build-asan -DZORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build-asan -j $(JOBS) --target zorvane
	scripts/soak build-asan/zorvane $(SOAK_FRAMES)
	ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  scripts/replay-trials --battles $(SOAK_BATTLES) --first 1001 --jobs $(JOBS) build-asan/zorvane

# Every figure: the in-process benchmarks, then the windowed game under Xvfb: the battle on the
# path the game picks (the blits) against chromium-bsu, the battle on the GL path, the menu, the
# splash, and the battle at 1080 x 1920.
bench:
	@scripts/install-deps --bench
	cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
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
# tests: a lint that the web tools run on Debian's node, then the browser tests in Debian's chromium,
# and their core flows in Firefox ESR and WebKitGTK too (they compare with the headless driver, so
# they build it too).
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
# Every interface, so a phone on the network can play; WEB_HOST=127.0.0.1 serves only this computer.
WEB_HOST ?= 0.0.0.0

web:
	@scripts/install-deps --web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WEB_BUILD) -j $(JOBS)

serve: web
	node web/serve.mjs $(WEB_BUILD) $(WEB_PORT) $(WEB_HOST)

web-test: web build
	@cd web && { [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund --loglevel=error; }
	cd web && npm run --silent lint
	cd web && ZORVANE_WEB_BUILD=$(CURDIR)/$(WEB_BUILD) ZORVANE_BINARY=$(CURDIR)/$(BUILD)/zorvane \
	  node --test --test-concurrency=1 tests/

# Installs the built game (default prefix /usr/local; `make install PREFIX=~/.local` for one user),
# stripped of its debugging information (a packager's own `cmake --install` keeps what it built).
install: game
	cmake --install $(BUILD) --strip $(if $(PREFIX),--prefix $(PREFIX))

# Removes what `make install` put under PREFIX (default /usr/local), from the list the install left in
# PREFIX/share/doc/zorvane/: the build tree is not needed; the player's record stays.
uninstall:
	scripts/uninstall $(or $(PREFIX),/usr/local)

clean:
	rm -rf $(BUILD) build-asan build-fuzz $(WEB_BUILD)
