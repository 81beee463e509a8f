# Entry points: `make test` and `make demo`. Each does its own machine set-up.
.PHONY: setup configure build test demo clean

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

clean:
	@scripts/wine-stop >/dev/null 2>&1 || true
	rm -rf build out
