# The two commands a new machine needs: `make run` and `make test`.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build build-asan build-tsan test test-asan run clean

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

build-asan: setup
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DVELORUND_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)

# ThreadSanitizer, for running the programs by hand; no test runs it.
build-tsan: setup
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DVELORUND_TSAN=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS)

test: build build-asan
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	@cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

run: build
	@if [ -x $(BUILD_DIR)/bin/velorund ]; then \
	  $(BUILD_DIR)/bin/velorund $(if $(ARGS),$(ARGS),-file $(BUILD_DIR)/bin/demo.bin); \
	else \
	  echo "velorund was not built."; \
	fi

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR)
