# The two commands of the README. Each installs what is missing, then builds in BUILD/.
BUILD ?= BUILD
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# Warnings stop the build only when asked (CI does: make test WERROR=ON).
WERROR ?= OFF
CONFIGURE = -DDROPLINE_WERROR=$(WERROR)
# The build's "Entering directory" lines say nothing a reader needs.
MAKEFLAGS += --no-print-directory
PACKAGES := build-essential cmake pkg-config libsdl2-dev libpng-dev libgtest-dev googletest

.PHONY: deps build play test sanitize docs bench clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -qq && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CONFIGURE) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

play: build
	cd $(BUILD)/play && DROPLINE_DRIVE=. ../dropline

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DDROPLINE_SANITIZE=ON $(CONFIGURE) >/dev/null
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

# The README's screenshot of the board, from a headless run.
docs: build
	tools/docs/make-screenshots $(BUILD) docs

bench: build
	bench/run $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-asan
