# Entry points: `make test` and `make demo`, and for a release engineer
# `make release` (dist/) and `make release-check` (two builds, same bytes).
# Each does its own machine set-up.
.PHONY: setup configure build test demo release release-check clean

setup:
	@scripts/setup

configure: setup
	@cmake --preset win32 >/dev/null

build: configure
	@cmake --build --preset win32

test: build
	@scripts/run-tests

demo: build
	@scripts/demo

release: setup
	@scripts/release

release-check: setup
	@tests/release/check_reproducible.sh

clean:
	@scripts/wine-stop >/dev/null 2>&1 || true
	rm -rf build out dist
