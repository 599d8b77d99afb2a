# The two commands of the README: `make demo` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS       ?= 180
FUZZ_SMOKE_SECONDS ?= 15
CMAKE_ARGS ?=
PREFIX     ?= /usr/local
# What the package manager prints goes here; the terminal gets one line a step.
DEPS_LOG   ?= $(BUILD)/install-deps.log
# The last line of a test stage that failed, naming the stage.
STAGE_FAILED = { echo "make $(or $(MAKECMDGOALS),all): FAILED in $@ (see above)" >&2; exit 1; }

.PHONY: all deps deps-demo deps-deb build programs test test-release test-sanitize demo bench fuzz fuzz-build \
	fuzz-smoke format-check install deb clean

all: build

# Each runs apt only for packages that are missing.
deps:
	@./scripts/install-deps --log $(DEPS_LOG) test
deps-demo:
	@./scripts/install-deps --log $(DEPS_LOG) demo
deps-deb:
	@./scripts/install-deps --log $(DEPS_LOG) deb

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
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -O $(BUILD)/ctest.log || $(STAGE_FAILED)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLORIN_SANITIZE=ON \
	  -DBUILD_TESTING=ON -DPELLORIN_BENCHMARKS=OFF $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -O $(ASAN_BUILD)/ctest.log || $(STAGE_FAILED)

# Make stops at the first stage that fails; when all have passed, one line
# says what they ran.
test: format-check test-release test-sanitize fuzz-smoke
	@./scripts/test-summary $(BUILD)/ctest.log $(ASAN_BUILD)/ctest.log $(FUZZ_BUILD)/fuzz-work/summary

# Every C++ file of the tree as clang-format (the root .clang-format) lays it out.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror || $(STAGE_FAILED)

# The libFuzzer targets, built with clang in their own build directory.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DPELLORIN_FUZZERS=ON -DPELLORIN_DIALOGS=OFF -DPELLORIN_BENCHMARKS=OFF $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_loadbdf fuzz_loadbdf_seekback fuzz_convert fuzz_split

# Each fuzz target for FUZZ_SECONDS; `make test` runs them for a short time.
fuzz: fuzz-build
	./fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	./fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS) || $(STAGE_FAILED)

# One table of ratios, everything measured side by side in one run.
bench: build
	./scripts/bench-all $(BUILD)

# One line a step: what the package manager, CMake and the compiler print
# goes to logs in $(BUILD).
demo:
	@./scripts/install-deps --log $(DEPS_LOG) demo
	@./scripts/run-logged $(BUILD)/build.log "demo: building the programs" \
	  $(MAKE) --no-print-directory programs
	@./scripts/demo $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
