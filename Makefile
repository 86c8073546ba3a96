# The two ways in: `make run` builds and runs the program, `make test` builds
# and runs every test, in a normal and in a sanitizer build. Both install the
# Debian packages they need first.
JOBS ?= $(shell nproc)
BUILD := build/release
ASAN := build/asan

.PHONY: run test build deps clean format bench

deps:
	./scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN)/build.ninja:
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVORA_SANITIZE=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/kelvora-lite

test: deps $(BUILD)/build.ninja $(ASAN)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(ASAN) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: build
	./bench/startup.sh ./$(BUILD)/kelvora-lite
	./bench/desktop.sh ./$(BUILD)/kelvora-lite

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
