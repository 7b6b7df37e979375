# Front door: every target installs what is missing first.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps build run test test-sanitize sanitize fuzz bench screenshot format clean

all: build

deps:
	@scripts/deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/slide-puzzle

test: build
	cd $(BUILD) && ctest --output-on-failure -j 1 $(CTEST_ARGS)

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

# The peers it compares with are installed first; the script builds what it runs.
bench: deps
	@scripts/deps.sh bench
	BUILD=$(BUILD) scripts/bench.sh

screenshot: build
	scripts/screenshot.sh $(BUILD)

format:
	clang-format -i src/*.cpp src/*.h src/vcl/*.cpp src/vcl/*.h tests/*.cpp tests/*.h

clean:
	rm -rf $(BUILD)
