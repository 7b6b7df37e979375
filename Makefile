# Front door: every target installs what is missing first.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps build run test sanitize bench screenshot format clean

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

# The unit tests again under AddressSanitizer and UBSan.
sanitize: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSLIDE_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -L unit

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
