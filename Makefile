# The two commands of the README: `make demo` and `make test`. Everything builds into build/.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 $(CMAKE_FLAGS)

.PHONY: deps build demo test test-asan test-tsan bench bench-peers fuzz clean

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	$(CONFIGURE)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@scripts/demo $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DKEL_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo"

test-tsan: deps
	$(MAKE) build BUILD=build-tsan CMAKE_FLAGS="-DKEL_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo"
	cd build-tsan && ctest --output-on-failure -L concurrency

bench: build
	@scripts/bench $(BUILD)

bench-peers: build
	@scripts/install-deps --peers
	@scripts/bench-peers $(BUILD)

fuzz: deps
	@scripts/fuzz

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
