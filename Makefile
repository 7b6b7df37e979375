# Front door: every target installs what is missing first.
BUILD ?= build
# The build that `make install` and `make package` ship: configured as an installed
# program (settings in the player's ~/.config) and with Debian's hardening flags.
RELEASE ?= build-release
JOBS  ?= $(shell nproc)
PREFIX ?= /usr/local
# The package's maintainer, e.g. make package MAINTAINER="Jane Doe <jane@example.org>";
# once given, it stays in $(RELEASE)'s cache.
MAINTAINER ?=

.PHONY: all deps build game release run install package test test-sanitize sanitize fuzz bench screenshot format clean

all: build

deps:
	@scripts/deps.sh

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

# The game and every test program.
build: deps
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS)

# The game alone.
game: deps
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS) --target slide-puzzle

# Debian's flags with every hardening feature (fortify, stack protector, format checks,
# relro, bind now, PIE), read when the recipe runs, after deps has installed dpkg-dev.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
release: deps
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
	  -DSLIDE_INSTALLED_BUILD=ON -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  $(if $(MAINTAINER),-DSLIDE_MAINTAINER="$(MAINTAINER)") $(CMAKE_ARGS) >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

# Without a display the toolkit would abort with a page of its own; say it in one line,
# before building.
ifneq ($(filter run,$(MAKECMDGOALS)),)
ifeq ($(strip $(DISPLAY)$(WAYLAND_DISPLAY)),)
$(error No display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set; run it from a desktop session, or on a virtual screen with "xvfb-run -a make run")
endif
endif

run: game
	./$(BUILD)/slide-puzzle

# Installs under PREFIX (/usr/local unless given), within DESTDIR when given.
install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)" --strip

# A Debian package of the same files under /usr: $(RELEASE)/slide-puzzle_<version>_<arch>.deb
# The same source makes the same package, byte for byte: its timestamps are the date of the
# changelog's last entry (SOURCE_DATE_EPOCH, read by the compiler and by cpack alike), and
# the binary holds no path of the folder it was built in (see CMakeLists.txt).
package: export SOURCE_DATE_EPOCH = $(shell dpkg-parsechangelog -l packaging/changelog -STimestamp)
package: release
	cd $(RELEASE) && cpack -G DEB

# The tests run side by side, TEST_JOBS at a time: most of an end-to-end scenario's time
# is spent waiting for its X server, window manager or program, each its own, and what
# two tests cannot share is a resource lock (tests/e2e/e2e.cmake).
TEST_JOBS ?= 4
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) $(CTEST_ARGS)

# Every unit test again under AddressSanitizer with leak checking and UBSan, in a build
# folder of its own; any report fails the run. Tests labelled "leaks" play a whole
# session of the sanitized program and fail on anything it leaked.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
test-sanitize: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSLIDE_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && $(SANITIZER_ENV) ctest --output-on-failure -L 'unit|leaks'

sanitize: test-sanitize

# libFuzzer targets for the settings file and the integer conversion (tests/fuzz), built
# with clang in build-fuzz. Each replays its committed corpus, then runs FUZZ_SECONDS on a
# scratch copy of it, so that runs leave the committed one alone. A crash or a failed
# check fails the run and keeps the input under build-fuzz/artifacts/.
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/deps.sh fuzz
	@cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	cd build-fuzz && ctest --output-on-failure -L fuzz
	@rm -rf build-fuzz/corpus && cp -r tests/fuzz/corpus build-fuzz/corpus
	@mkdir -p build-fuzz/artifacts build-fuzz/tmp
	@for t in inifile:4096 strtoint:64; do \
	  name=$${t%%:*}; log=build-fuzz/fuzz_$$name.log; \
	  echo "fuzz_$$name: $(FUZZ_SECONDS) s, log in $$log"; \
	  TMPDIR=$(CURDIR)/build-fuzz/tmp build-fuzz/fuzz_$$name -max_total_time=$(FUZZ_SECONDS) \
	    -max_len=$${t##*:} -dict=tests/fuzz/$$name.dict -timeout=10 -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/artifacts/$$name- build-fuzz/corpus/$$name >$$log 2>&1 \
	    || { tail -n 60 $$log; echo "fuzz_$$name FAILED, input kept in build-fuzz/artifacts/"; exit 1; }; \
	  grep -E "INITED|DONE|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss)" $$log; \
	done

# The peers it compares with are installed first; the script builds what it runs.
bench: deps
	@scripts/deps.sh bench
	BUILD=$(BUILD) bench/bench.sh

screenshot: build
	scripts/screenshot.sh $(BUILD)

format:
	clang-format -i src/*.cpp src/*.h src/vcl/*.cpp src/vcl/*.h tests/*.cpp tests/*.h tests/fuzz/*.cpp tests/fuzz/*.h \
	  bench/*.cpp bench/*.h

# Every build folder the targets above make.
clean:
	rm -rf $(BUILD) $(RELEASE) $(RELEASE)-again build-asan build-fuzz
