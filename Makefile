# A thin layer over the CMake presets. `make run` and `make test` are all a
# player or a developer needs on a fresh machine.

CAPTURE ?= examples/sample.cap
REPORT ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test debug clean deps format format-check

all: build

deps:
	@scripts/check-deps.sh --install

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

run: build
	@build/release/korvaxen "$(CAPTURE)" $(if $(REPORT),"$(REPORT)")

debug: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

test: debug
	ctest --preset debug -j $(JOBS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build

# Further targets (sanitizers, fuzzing, benchmarks, packages, Windows) live in
# their own fragments.
-include mk/*.mk
