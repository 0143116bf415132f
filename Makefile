# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc)

.PHONY: run test format-check deps build test-main test-sanitizers test-tsan bench screenshots package format clean

# DATA=DIR uses that data folder. Without a display the program runs on a virtual one (xvfb-run).
run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/app/Perennia $(if $(DATA),--data "$(DATA)"); \
	else \
	  echo "No display found: running Perennia under xvfb-run (a virtual display nobody sees)."; \
	  xvfb-run -a $(BUILD)/app/Perennia $(if $(DATA),--data "$(DATA)"); \
	fi

test: format-check build test-main test-sanitizers test-tsan

deps:
	@./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test-main: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The core again under AddressSanitizer and UndefinedBehaviorSanitizer; any report fails the run.
test-sanitizers: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPERENNIA_SANITIZE=ON -DPERENNIA_BUILD_BENCH=OFF \
	  -DPERENNIA_BUILD_APP=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The market layer's tests again under ThreadSanitizer (its concurrency tests convert from many threads while
# days are fetched, its batch tests run the coordinator and its workers), and the whole batches with their
# merge; any report fails the run.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPERENNIA_TSAN=ON -DPERENNIA_BUILD_BENCH=OFF \
	  -DPERENNIA_BUILD_APP=OFF
	cmake --build $(TSAN_BUILD) --target perennia_market_tests perennia_holdings_tests -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp $(TSAN_BUILD)/tests/market/perennia_market_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp $(TSAN_BUILD)/tests/holdings/perennia_holdings_tests \
	  --gtest_filter='BatchMerge*'

bench: build
	@for b in $(BUILD)/bench/perennia_bench_*; do echo "== $$b"; $$b; done

# The main window and each of its panels and pages as PNG files in $(BUILD)/screenshots, drawn on a virtual
# display from a fresh sample data folder (scripts/make-sample-data.sh) on a fixed day, so the pictures come
# out the same on every run; the folder's web addresses point at 127.0.0.1.
SAMPLE_DAY ?= 2025-09-15
screenshots: build
	@rm -rf $(BUILD)/screenshots && mkdir -p $(BUILD)/screenshots
	@data=$$(mktemp -d) && trap 'rm -rf "$$data"' EXIT && \
	  ./scripts/make-sample-data.sh $(BUILD)/cli/perennia-cli "$$data/PerenniaData" $(SAMPLE_DAY) && \
	  xvfb-run -a -s "-screen 0 1600x1000x24" $(BUILD)/app/Perennia --data "$$data/PerenniaData" \
	    --today $(SAMPLE_DAY) --screenshot $(BUILD)/screenshots
	@ls $(BUILD)/screenshots

# A Debian package of the program and perennia-cli that installs under /usr, written into $(BUILD).
package: build
	cmake --build $(BUILD) --target package
	@ls $(BUILD)/perennia_*.deb

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Formatting is part of the contract: a file clang-format would change fails the test run (`make format` fixes).
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
