# Thin wrapper over CMake. `make run` and `make test` do every set-up step themselves.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
# Debian's emscripten finds its Node.js modules here.
WEB_ENV := NODE_PATH=/usr/share/nodejs

# Debian packages the build, the tests and the window need.
PACKAGES := cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev libx11-dev libxext-dev \
	console-setup-linux libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev \
	python3-pil xvfb xdotool strace libavcodec-dev libavformat-dev libavutil-dev ffmpeg

# Only for `make bench`: OpenCV is the flood fill's peer (Pillow's is the PCX reader's and
# the curve's).
BENCH_PACKAGES := python3-opencv python3-numpy
# Only for `make bench-startup`: a DOS emulator, run at its own prompt as the start-up peer.
STARTUP_PACKAGES := dosbox

# Debian packages the page and its tests need: the compiler, the browser and Node.js; npm
# (for puppeteer-core) comes with a Node.js from elsewhere, else from Debian.
WEB_PACKAGES := emscripten chromium nodejs

# Only for `make deb`: dpkg-shlibdeps computes the package's dependencies, fakeroot lets the
# package test install it as anyone, lintian checks it.
DEB_PACKAGES := dpkg-dev fakeroot lintian
VERSION := $(shell head -n 1 VERSION)

.PHONY: all build setup run test bench bench-startup videos rebaseline fuzz install clean web web-setup web-run \
	web-test web-test-if-ready web-configured deb deb-setup web-dist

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
	@$(MAKE) --no-print-directory web-test-if-ready

# The page: the native build makes the glyph tables and iter.gxl, the web build reuses them.
web-setup:
	@./tools/setup.sh $(WEB_PACKAGES)
	@command -v npm >/dev/null || ./tools/setup.sh npm

# The page is this project configured with Emscripten's toolchain; a folder configured from
# elsewhere (the page once had a project of its own) is made afresh.
$(WEB_BUILD)/CMakeCache.txt:
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DTESS_NATIVE_BUILD=$(abspath $(BUILD)) $(CMAKE_FLAGS)

web-configured:
	@if [ -f $(WEB_BUILD)/CMakeCache.txt ] && \
	   ! grep -qx 'CMAKE_HOME_DIRECTORY:INTERNAL=$(CURDIR)' $(WEB_BUILD)/CMakeCache.txt; then \
	  echo "$(WEB_BUILD) was configured from another source folder: making it afresh"; \
	  rm -rf $(WEB_BUILD); \
	fi
	@$(MAKE) --no-print-directory $(WEB_BUILD)/CMakeCache.txt

web: web-setup setup build web-configured
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-run: web
	@echo "Tessellon on http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	cd $(WEB_BUILD) && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The page in a real headless Chromium, driven by puppeteer-core from npm (no browser download).
web-test: web
	cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
	TESS_WEB_BUILD=$(abspath $(WEB_BUILD)) TESS_NATIVE_BUILD=$(abspath $(BUILD)) node --test tests/web/
	cd $(WEB_BUILD) && $(WEB_ENV) ctest -L layers --output-on-failure -j $(JOBS)

# `make test` runs the web suite only where its tools are installed already.
web-test-if-ready:
	@if command -v emcc >/dev/null && command -v npm >/dev/null && \
	   { [ -n "$$TESS_CHROMIUM" ] || command -v chromium >/dev/null; }; then \
	  $(MAKE) --no-print-directory web-test; \
	else \
	  echo "web suite skipped: emscripten, chromium or npm is not installed (make web-test installs them)"; \
	fi

# The book's clips into $(BUILD)/videos/: the opening with its tune, one per demonstration.
videos: setup build
	./tools/videos/make_videos.sh $(BUILD)

# Every figure beside its peers in one interleaved run; rewrites bench/results/*.md.
bench: setup build
	@./tools/setup.sh $(BENCH_PACKAGES)
	/usr/bin/python3 bench/figures.py --build $(BUILD)

# Every fuzz target for FUZZ_SECONDS, all at once, sharing the cores; a crash found is kept in
# fuzz/regressions/<target>/, which the suites replay.
FUZZ_SECONDS ?= 600
fuzz: setup
	./fuzz/run_short.sh $(FUZZ_SECONDS) --all-cores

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

# The Debian package from the install rules, $(BUILD)/tessellon_VERSION_ARCH.deb; lintian
# must find no error and no warning (the overrides are explained in the README).
deb-setup:
	@./tools/setup.sh $(DEB_PACKAGES)

deb: setup deb-setup build
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error,warning $(BUILD)/tessellon_$(VERSION)_$$(dpkg --print-architecture).deb

# The page's folder as tessellon-web-VERSION.tar.gz and .zip, with SHA256SUMS, in
# $(BUILD)/web-dist/.
web-dist: web
	./tools/web-dist/make_web_dist.sh $(WEB_BUILD) $(BUILD)/web-dist

clean:
	rm -rf $(BUILD) $(WEB_BUILD)
