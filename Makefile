# The two ways in: `make run` builds the program and its tools and runs it,
# `make test` builds and runs every test, in a normal and in a sanitizer
# build. Each first installs the Debian packages it needs (the test tools
# only for `make test`). Warnings are errors in these builds.
JOBS ?= $(shell nproc)
RUN := build/run
BUILD := build/release
ASAN := build/asan
STRICT := -G Ninja -DKELVORA_WERROR=ON

FUZZ := build/fuzz
FUZZ_RUNS ?= 1000000

.PHONY: run test build deps test-deps clean format bench fuzz deb

deps:
	./scripts/install-deps.sh run

test-deps:
	./scripts/install-deps.sh test

$(RUN)/build.ninja:
	cmake -S . -B $(RUN) $(STRICT) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(STRICT) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN)/build.ninja:
	cmake -S . -B $(ASAN) $(STRICT) -DCMAKE_BUILD_TYPE=Debug -DKELVORA_SANITIZE=ON

build: deps $(RUN)/build.ninja
	cmake --build $(RUN) -j $(JOBS) --target kelvora-lite nwcalls-hash

run: build
	./$(RUN)/kelvora-lite

test: test-deps $(BUILD)/build.ninja $(ASAN)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(ASAN) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: test-deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	./bench/startup.sh ./$(BUILD)/kelvora-lite
	./bench/desktop.sh ./$(BUILD)/kelvora-lite

$(FUZZ)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORA_FUZZ=ON -DKELVORA_WERROR=OFF

# The description reader and the store's round trip under libFuzzer, for a
# fixed number of runs (FUZZ_RUNS), from the seed corpus in fuzz/corpus.
fuzz: test-deps
	@if ! command -v clang++ >/dev/null; then echo "make fuzz: clang++ is not installed; nothing fuzzed"; exit 0; fi; \
	$(MAKE) $(FUZZ)/build.ninja && cmake --build $(FUZZ) -j $(JOBS) --target description_fuzz && \
	mkdir -p $(FUZZ)/corpus && \
	./$(FUZZ)/fuzz/description_fuzz -runs=$(FUZZ_RUNS) -max_len=8192 -timeout=10 $(FUZZ)/corpus fuzz/corpus

# The Debian package, built from a copy of the checkout (the files git
# knows, as they are now) in build/deb, and checked by lintian: no error
# and no warning. DEB_BUILD_OPTIONS=nocheck leaves the test suite out, and
# with it the nocheck profile, so that the test tools need not be installed.
DEB := build/deb
deb:
	./scripts/install-deps.sh deb
	rm -rf $(DEB) && mkdir -p $(DEB)/kelvora-lite
	git ls-files -z --cached --others --exclude-standard | xargs -0 -I{} find {} -maxdepth 0 -type f -print0 | \
	  tar -c --null -T - -f - | tar -x -C $(DEB)/kelvora-lite -f -
	cd $(DEB)/kelvora-lite && DEB_BUILD_OPTIONS="$(DEB_BUILD_OPTIONS) parallel=$(JOBS)" dpkg-buildpackage -us -uc -b \
	  $(if $(filter nocheck,$(DEB_BUILD_OPTIONS)),-Pnocheck)
	lintian --fail-on error,warning $(DEB)/kelvora-lite_*.deb
	./tests/system/deb_contents.sh $(DEB)/kelvora-lite_*.deb

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
