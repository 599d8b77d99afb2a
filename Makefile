# The two commands of the README: `make demo` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS       ?= 180
FUZZ_SMOKE_SECONDS ?= 15
CMAKE_ARGS ?=
PREFIX     ?= /usr/local

.PHONY: all deps deps-demo deps-deb build programs test test-release test-sanitize demo bench fuzz fuzz-build \
	fuzz-smoke install deb clean

all: build

# Each runs apt only for packages that are missing.
deps:
	./scripts/install-deps test
deps-demo:
	./scripts/install-deps demo
deps-deb:
	./scripts/install-deps deb

# Everything: the programs, the tests and the benchmarks.
build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
	  -DPELLORIN_BENCHMARKS=ON $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

# The programs alone, with what an earlier configure chose left as it was.
programs: deps-demo
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

# Stripped, into PREFIX (default /usr/local); DESTDIR is honoured.
install: programs
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# The Debian package, built from a copy of the tree, left in $(BUILD).
deb: deps-deb
	JOBS=$(JOBS) ./scripts/build-deb $(BUILD)

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLORIN_SANITIZE=ON \
	  -DBUILD_TESTING=ON -DPELLORIN_BENCHMARKS=OFF $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-release test-sanitize fuzz-smoke

# The libFuzzer targets, built with clang in their own build directory.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DPELLORIN_FUZZERS=ON -DPELLORIN_DIALOGS=OFF -DPELLORIN_BENCHMARKS=OFF $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_loadbdf fuzz_loadbdf_seekback fuzz_convert fuzz_split

# Each fuzz target for FUZZ_SECONDS; `make test` runs them for a short time.
fuzz: fuzz-build
	./fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	./fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

# One table of ratios, everything measured side by side in one run.
bench: build
	./scripts/bench-all $(BUILD)

demo: programs
	./scripts/demo $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
