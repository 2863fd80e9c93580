# Front door of the build.  Three commands:
#   make test   sanitizer build of everything, then every test through ctest
#   make demo   release build, then the stand-in host drives the library
#   make bench  release build of the benchmarks, then runs them
# and beside them:
#   make fuzz   libFuzzer build (clang) of every parser of outside input,
#               each run FUZZ_SECONDS on a copy of its seed corpus
#   make tsan   ThreadSanitizer build of what the threaded tests need; runs
#               the tests whose names hold "Thread", and those of the GUI
#               bridge, the scan panel and the driver assistant
JOBS ?= $(shell nproc)
TEST_DIR := build/test
REL_DIR := build/release

.PHONY: all test demo bench fuzz tsan deps clean

all: demo

deps:
	bash tools/install-deps.sh

test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DDRV_SANITIZE=ON -DDRV_TESTS=ON >/dev/null
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest -j $(JOBS) --output-on-failure

demo: deps
	cmake -S . -B $(REL_DIR) -DCMAKE_BUILD_TYPE=Release -DDRV_TESTS=OFF -DDRV_BENCH=OFF >/dev/null
	cmake --build $(REL_DIR) -j $(JOBS) --target drv drvhost vsscannerservice devicelib zibro webchannel scanpanel assistpanel
	bash tools/demo.sh $(REL_DIR)

bench: deps
	cmake -S . -B $(REL_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DDRV_TESTS=OFF -DDRV_BENCH=ON >/dev/null
	cmake --build $(REL_DIR)-bench -j $(JOBS)
	bash tools/bench.sh $(REL_DIR)-bench

FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DDRV_FUZZ=ON -DDRV_TESTS=OFF -DDRV_BENCH=OFF >/dev/null
	cmake --build build/fuzz -j $(JOBS)
	bash tools/fuzz.sh build/fuzz $(FUZZ_SECONDS)

TSAN_TESTS := Thread|Gui|Panel|Assist
tsan: deps
	cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DDRV_TSAN=ON -DDRV_TESTS=ON -DDRV_TEST_SELECT='$(TSAN_TESTS)' >/dev/null
	cmake --build build/tsan -j $(JOBS) --target selected-tests
	cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest -j $(JOBS) -R '$(TSAN_TESTS)' --output-on-failure
	@# A stand-in program the tests start reports into the test's output without failing it.
	@! grep -n 'WARNING: ThreadSanitizer' build/tsan/Testing/Temporary/LastTest.log || \
	  { echo 'make tsan: a program the tests started reported a race (above)'; exit 1; }

clean:
	rm -rf build demo-out
