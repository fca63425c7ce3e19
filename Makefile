# Entry points for people and CI. See README.md.
BUILD      ?= build
JOBS       ?= $(shell nproc)
GEN        := -G Ninja
SETUP_STAMP := $(BUILD)/.setup-done

.PHONY: all setup configure build run test test-unit test-fuzz asan fuzz bench clean format icons names layers

all: build

# Installs what is missing (apt-get); quick when nothing changed.
$(SETUP_STAMP): tools/setup.sh $(wildcard tools/packages/*.txt)
	@tools/setup.sh
	@mkdir -p $(BUILD) && touch $@

setup: $(SETUP_STAMP)

$(BUILD)/build.ninja: $(SETUP_STAMP) CMakeLists.txt
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and the modules it loads; `make test` builds the tests.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target program
	cd $(BUILD)/bin && ./modeler

test: test-unit test-fuzz

test-unit: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE fuzz

# The fuzz targets, built with clang, each run once over its seed corpus.
test-fuzz: setup
	@if [ -n "$$(find tests/fuzz -name CMakeLists.txt 2>/dev/null)" ]; then \
	  CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz $(GEN) -DVLX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && \
	  cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz && \
	  ctest --test-dir $(BUILD)-fuzz --output-on-failure -j $(JOBS) -L fuzz; \
	fi

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: setup
	cmake -S . -B $(BUILD)-asan $(GEN) -DVLX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS) -LE fuzz

# Fuzz each target for FUZZ_SECONDS seconds (default 60), FUZZ_JOBS targets
# at once (default 1): make fuzz FUZZ_SECONDS=600 FUZZ_JOBS=4
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
fuzz: test-fuzz
	@tools/fuzz-all.sh $(BUILD)-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

# Every benchmark program; BENCH='bench_vrml*' runs only those it names.
BENCH ?= *
bench: setup
	@tools/setup.sh bench
	# -O2: g++ 12's -O3 raises false -Wrestrict errors inside libstdc++ strings.
	cmake -S . -B $(BUILD)-bench $(GEN) -DVLX_BENCH=ON -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
	cmake --build $(BUILD)-bench -j $(JOBS)
	@tools/bench-all.sh $(BUILD)-bench '$(BENCH)'

# Redraws the icon pictures in launcher/resources/bitmaps and their contact
# sheet docs/icons.png, and the key-frame editor's pictures in
# ruxeditor/resources/bitmaps.
icons:
	python3 tools/icons/icons.py
	python3 tools/icons/ruxeditor.py

# Writes core/base/stateids.h and stringids.h again from the state-name
# table and the resource script's name comments.
names:
	python3 tools/names/gennames.py

# The include arrows of core/ against the layers of docs/layers.md (also a
# test of `make test-unit`).
layers: configure
	ctest --test-dir $(BUILD) --output-on-failure -R '^layers$$'

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz $(BUILD)-asan $(BUILD)-bench
