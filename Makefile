# Two entry points (see README): `make demo` builds and runs the main job, `make test` builds and
# runs every test suite. Both install their Debian packages first when any is missing.

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

APT_PACKAGES = cmake g++ make pkg-config clang libclang-rt-14-dev \
    libgtest-dev libgmock-dev libbenchmark-dev \
    libcairo2-dev libx11-dev libexpat1-dev libsndfile1-dev libfftw3-dev libzita-convolver-dev \
    juce-modules-source-data dpf-source xvfb xauth xdotool \
    libxcb1-dev libxkbcommon-dev libxkbcommon-x11-dev

.PHONY: all deps configure build demo test test-release test-asan test-tsan test-fuzz bench install clean

all: build

deps:
	@missing=$$(for p in $(APT_PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing:" $$missing; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	bash tools/demo.sh $(BUILD)

test: test-release test-asan test-tsan test-fuzz

test-release: build
	cd $(BUILD) && xvfb-run -a ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Release -DSANITIZE=address,undefined $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	    xvfb-run -a ctest --output-on-failure -j $(JOBS) -LE nosan

# Data-race checks: only the suites labelled `tsan` run here.
test-tsan: deps
	@if [ -f tools/tsan.sh ]; then bash tools/tsan.sh $(TSAN_BUILD) $(JOBS); fi

# Bounded fuzzing of the outside-input readers, and their corpora as regression tests.
test-fuzz: deps
	@if [ -f tools/fuzz.sh ]; then bash tools/fuzz.sh; fi

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target bench
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
