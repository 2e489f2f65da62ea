# The two commands of the README: `make demo` and `make test`. Everything builds into build/.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 $(CMAKE_FLAGS)

.PHONY: help deps build demo test test-asan test-tsan test-slurm bench bench-peers fuzz profile clean

# `make` alone: what there is to run.
help:
	@echo "make demo         build, then generate one challenge and solve it through the metered module"
	@echo "make test         build, then run the whole test suite (JOBS=4 to use four cores)"
	@echo "make build        install missing Debian packages and build everything into $(BUILD)/"
	@echo "make bench        benchmarks: metered against plain, generation, text forms, the search"
	@echo "make bench-peers  kel against Debian's cadical and minisat"
	@echo "make fuzz         the libFuzzer targets, 60 s each (build-fuzz/)"
	@echo "make profile      train the profile that chooses the metered module's chord counters"
	@echo "make test-asan    the test suite under AddressSanitizer and UBSan (build-asan/)"
	@echo "make test-tsan    the concurrency tests under ThreadSanitizer (build-tsan/)"
	@echo "make test-slurm   as root: a batch as a Slurm job array on a one-node cluster of its own"
	@echo "make clean        remove the build folders"
	@echo "Then: $(BUILD)/bin/kel --help"

deps:
	@scripts/install-deps

# Configured once; again whenever CMAKE_FLAGS is given, so that the flags reach the cache.
build: deps
	@if [ ! -f $(BUILD)/build.ninja ] || [ -n "$(strip $(CMAKE_FLAGS))" ]; then $(CONFIGURE); fi
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@scripts/demo $(BUILD)

test: build
	@scripts/test $(BUILD) -j $(JOBS)

test-asan: deps
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="$(CMAKE_FLAGS) -DKEL_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo"

test-tsan: deps
	$(MAKE) build BUILD=build-tsan CMAKE_FLAGS="$(CMAKE_FLAGS) -DKEL_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo"
	@scripts/test build-tsan -L concurrency

# A one-node Slurm cluster of its own runs a batch as a job array (as root).
test-slurm: build
	@scripts/install-deps --slurm
	@tests/slurm/run $(BUILD)

bench: build
	@scripts/bench $(BUILD)

bench-peers: build
	@scripts/install-deps --peers
	@scripts/bench-peers $(BUILD)

fuzz: deps
	@scripts/fuzz

# Runs the training workloads through the counting build of each module that takes a profile and
# writes meter/profile/<module>.profile, which its metered build takes; commit it with the change
# of the module's code that made the old one stale. Builds only what it needs, not the module a
# stale profile would stop.
profile: deps
	@if [ ! -f $(BUILD)/build.ninja ] || [ -n "$(strip $(CMAKE_FLAGS))" ]; then $(CONFIGURE); fi
	cmake --build $(BUILD) -j $(JOBS) --target kel_profile

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
