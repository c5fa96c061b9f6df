# Thin wrapper over CMake. `make run` and `make test` do every set-up step themselves.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

# Debian packages the build, the tests and the window need.
PACKAGES := cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev libx11-dev libxext-dev \
	console-setup-linux libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev \
	python3-pil xvfb xdotool

# Only for `make bench`: OpenCV is the flood fill's peer (Pillow's is the PCX reader's and
# the curve's).
BENCH_PACKAGES := python3-opencv python3-numpy
# Only for `make bench-startup`: a DOS emulator, run at its own prompt as the start-up peer.
STARTUP_PACKAGES := dosbox

.PHONY: all build setup run test bench bench-startup rebaseline install clean

all: build

setup:
	@./tools/setup.sh $(PACKAGES)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: setup build
	cd $(BUILD) && ./tessellon

test: setup build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every figure beside its peers in one interleaved run; rewrites bench/results/*.md.
bench: setup build
	@./tools/setup.sh $(BENCH_PACKAGES)
	/usr/bin/python3 bench/figures.py --build $(BUILD)

# Start to the first picture on the X screen, beside the emulator, in interleaved series;
# rewrites bench/results/startup.md.
bench-startup: setup build
	@./tools/setup.sh $(STARTUP_PACKAGES)
	bench/startup_on_screen.sh $(BUILD)

# After a deliberate change of the screens: rewrites the scenarios' baseline pictures.
rebaseline: build
	cmake --build $(BUILD) --target rebaseline

# The desktop entry names the installed folders, so the prefix is configured, not only given
# at install time. DESTDIR is honoured for staged installs.
install: $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
