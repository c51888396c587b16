# Tembrix: `make run` builds and starts the app, `make test` builds and runs every test.
# `make fuzz` builds the whole tree with clang, the fuzz targets among it, and runs each fuzz
# target for FUZZ_SECONDS.
PRESET ?= debug
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

PREFIX ?= /usr/local

.PHONY: deps configure build run test bench fuzz install clean

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	./build/$(PRESET)/app/tembrix

test: build
	ctest --preset $(PRESET) -j $(JOBS)

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@scripts/run-bench build/release

# The release program, its resources, its desktop entry, icon and metainfo under $(PREFIX)
# (staged below $(DESTDIR) when it is set).
install: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target tembrix
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzz build/fuzz

clean:
	rm -rf build
