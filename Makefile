# The two commands of the README. Each installs what is missing, then builds in BUILD/.
BUILD ?= BUILD
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# Warnings stop the build only when asked (CI does: make test WERROR=ON).
WERROR ?= OFF
# The tests are built unless a target that only plays or packages turns them off (play, package,
# fuzz); make test turns them on again in the same BUILD.
TESTS ?= ON
CONFIGURE = -DDROPLINE_WERROR=$(WERROR) -DDROPLINE_TESTS=$(TESTS)
# The build's "Entering directory" lines say nothing a reader needs.
MAKEFLAGS += --no-print-directory
# What building and playing need (build-essential brings dpkg-dev, which the Debian package
# needs too; GLib's D-Bus client for drex-host's desktop notifications), then what the tests add: GoogleTest, the validators of the launcher entry, its
# description and the manual pages, dpkg-buildflags, Python, whose standard mail modules read
# what the host stand-in sends, strace, which shows the host's flushes and renames, and useradd
# (passwd) and setpriv (util-linux), with which the host's tests play as several Unix users;
# then the mail system that the host's tests run a copy of (exim4) and the mail filters of the
# manual page's recipes (exim's own, procmail, Dovecot's Sieve), the mail servers the tests
# of a mail account run copies of: Dovecot's IMAP server, an SMTP server written with aiosmtpd,
# and openssl for their test CA; a session bus, GNOME's keyring and secret-tool, on which a test
# looks up a password in a secret service; and a desktop for drex-host watch: an X server
# (Xvfb), a session bus and its monitor (dbus, dbus-bin) and a notification service (dunst).
# drex-host links libcurl (IMAP and SMTP), libsecret (the desktop's secret service) and GLib's
# D-Bus client (desktop notifications). lintian only for package-check.
PLAY_PACKAGES := build-essential cmake pkg-config libsdl2-dev libpng-dev libcurl4-openssl-dev \
  libsecret-1-dev libglib2.0-dev
MTA_PACKAGE := exim4-daemon-light
TEST_PACKAGES := libgtest-dev googletest desktop-file-utils appstream groff-base man-db \
  dpkg-dev python3 strace passwd util-linux $(MTA_PACKAGE) procmail dovecot-sieve \
  dovecot-imapd python3-aiosmtpd openssl dbus-daemon gnome-keyring libsecret-tools xvfb dbus \
  dbus-bin dunst

.PHONY: deps install-packages build play test sanitize fuzz package package-check docs bench clean \
  format format-check uninstall

deps:
	@$(MAKE) --no-print-directory install-packages \
	  WANTED="$(PLAY_PACKAGES) $(if $(filter ON,$(TESTS)),$(TEST_PACKAGES))"

# Installs the Debian packages in WANTED that are missing, and removes none. A mail system
# installed would take the place of the machine's own, so where apt would remove a package for
# it (another mail system is there) it is left out, and the tests that run it are skipped.
# No package needs its service running (the tests start their own copy), so none is started
# while they install: a policy-rc.d that refuses every start is put in place for the install,
# unless the machine has one.
install-packages:
	@missing=""; for p in $(WANTED); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  $(SUDO) apt-get update -qq || exit 1; \
	  case " $$missing " in *" $(MTA_PACKAGE) "*) \
	    if ! apt-get install -s -qq --no-remove $$missing >/dev/null 2>&1; then \
	      echo "not installing $(MTA_PACKAGE): apt would remove this machine's mail system for it"; \
	      missing=$$(echo "$$missing" | sed 's/ $(MTA_PACKAGE)\b//'); \
	    fi;; \
	  esac; \
	  [ -n "$$missing" ] || exit 0; \
	  echo "installing:$$missing"; \
	  if [ ! -e /usr/sbin/policy-rc.d ]; then \
	    trap '$(SUDO) rm -f /usr/sbin/policy-rc.d' EXIT; \
	    printf '#!/bin/sh\nexit 101\n' | $(SUDO) tee /usr/sbin/policy-rc.d >/dev/null; \
	    $(SUDO) chmod 755 /usr/sbin/policy-rc.d; \
	  fi; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-remove $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CONFIGURE) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

play: TESTS = OFF
play: build
	cd $(BUILD)/play && DROPLINE_DRIVE=. ../dropline

test: TESTS = ON
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer. The longest of them, a
# game of four to a full board (320 runs of the game), is started first, beside the others: in
# ctest's own order it starts late and runs on alone at the end.
SANITIZE_FIRST := ^WholeGame\.FourPlayersFillTheBoardInOnePlay$$
sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DDROPLINE_SANITIZE=ON $(CONFIGURE) >/dev/null
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && { ctest --output-on-failure --no-tests=error -R '$(SANITIZE_FIRST)' & first=$$!; \
	  ctest --output-on-failure -j $(JOBS) -E '$(SANITIZE_FIRST)'; rest=$$?; \
	  wait $$first && [ $$rest = 0 ]; }

# libFuzzer on the reader of incoming mail games, on the lists of players and mail systems over
# any configuration file, and on drex-host's readers of turns and bounces that arrive by mail (tests/fuzz),
# FUZZ_SECONDS each, from a copy of each corpus in tests/fuzz/corpus/<target>. The inputs that
# reach new code are merged back into tests/fuzz/corpus (FUZZ_GROW=no keeps it as it is). A
# crash, a leak or an input that runs 10 s fails, its input left in $(BUILD)-fuzz/artifacts/.
# Warnings never stop this build. make test replays the corpora as ordinary tests.
FUZZ_SECONDS ?= 60
FUZZ_GROW ?= yes
FUZZ_BUILD = $(BUILD)-fuzz
FUZZ_TARGETS := message_text config_lists turn_message bounce
FUZZ_OPTIONS_message_text := -max_len=1526 -dict=tests/fuzz/message_text.dict
FUZZ_OPTIONS_config_lists := -max_len=12000
FUZZ_OPTIONS_turn_message := -max_len=70000
FUZZ_OPTIONS_bounce := -max_len=70000
fuzz: TESTS = OFF
fuzz: deps
	@$(MAKE) --no-print-directory install-packages WANTED="clang libclang-rt-dev"
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDROPLINE_FUZZ=ON -DDROPLINE_WERROR=OFF -DDROPLINE_TESTS=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS:%=%_fuzz) play_directory
	rm -rf $(FUZZ_BUILD)/corpus
	mkdir -p $(FUZZ_BUILD)/artifacts
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$target; \
	  cp tests/fuzz/corpus/$$target/* $(FUZZ_BUILD)/corpus/$$target/; \
	done
	@echo "fuzz: $(FUZZ_TARGETS) side by side, $(FUZZ_SECONDS) s each"
	@pids=""; \
	$(foreach t,$(FUZZ_TARGETS),$(FUZZ_BUILD)/$(t)_fuzz -max_total_time=$(FUZZ_SECONDS) \
	  -timeout=10 $(FUZZ_OPTIONS_$(t)) -artifact_prefix=$(FUZZ_BUILD)/artifacts/ \
	  -print_final_stats=1 $(FUZZ_BUILD)/corpus/$(t) >$(FUZZ_BUILD)/$(t).log 2>&1 & \
	  pids="$$pids $$!";) \
	failed=0; set -- $(FUZZ_TARGETS); for pid in $$pids; do \
	  if wait $$pid; then \
	    log=$(FUZZ_BUILD)/$$1.log; \
	    echo "fuzz: $$1: $$(sed -n 's/^stat::number_of_executed_units: *//p' $$log) inputs," \
	      "$$(sed -n 's/^stat::average_exec_per_sec: *//p' $$log) a second"; \
	  else \
	    failed=1; echo "fuzz: $$1 failed; the end of $(FUZZ_BUILD)/$$1.log:"; \
	    tail -40 $(FUZZ_BUILD)/$$1.log; \
	  fi; \
	  shift; \
	done; \
	[ $$failed = 0 ]
ifeq ($(FUZZ_GROW),yes)
	@$(foreach t,$(FUZZ_TARGETS),$(FUZZ_BUILD)/$(t)_fuzz -merge=1 $(FUZZ_OPTIONS_$(t)) \
	  tests/fuzz/corpus/$(t) $(FUZZ_BUILD)/corpus/$(t) 2>&1 | sed -n "s/^MERGE-OUTER: /fuzz: $(t): /p";)
endif

# Every C++ file of the project formatted by .clang-format, with one pinned clang-format: Debian's
# clang-format-14 (another version breaks some lines differently). format-check (run by CI)
# changes nothing and fails on any file that format would change.
CLANG_FORMAT := clang-format-14
FORMATTED = $(shell git ls-files '*.cpp' '*.h')
format:
	@$(MAKE) --no-print-directory install-packages WANTED=$(CLANG_FORMAT)
	$(CLANG_FORMAT) -i $(FORMATTED)

format-check:
	@$(MAKE) --no-print-directory install-packages WANTED=$(CLANG_FORMAT)
	@$(CLANG_FORMAT) --dry-run -Werror $(FORMATTED) && echo "format-check: passed"

# The Debian package, BUILD/dropline_<version>_<arch>.deb (install it with apt install ./...).
# Its files' times are the last commit's (outside a git checkout, the changelog's date), so two
# builds of one commit make the same package.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || \
  dpkg-parsechangelog -l packaging/changelog -STimestamp)
package: TESTS = OFF
package: build
	rm -f $(BUILD)/dropline_*.deb
	cd $(BUILD) && SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) cpack -G DEB

# The package as lintian sees it, pedantic tags included: any tag fails that
# packaging/lintian-overrides does not explain. Then the package is built again in a fresh
# directory, of only what it holds, and must come out the same to the byte. That build is
# configured as make play configures, with GoogleTest out of CMake's reach (a find_package of
# it would fail the configure), so it also shows that playing and packaging never need it.
PACKAGE_TARGETS := dropline drex-host play_directory program_icon packaging_files
REPRO_BUILD = $(BUILD)-repro
package-check: TESTS = OFF
package-check: package
	@$(MAKE) --no-print-directory install-packages WANTED=lintian
	lintian -I --pedantic --fail-on error,warning,info,pedantic $(BUILD)/dropline_*.deb
	rm -rf $(REPRO_BUILD)
	cmake -S . -B $(REPRO_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CONFIGURE) \
	  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON --no-warn-unused-cli >/dev/null
	cmake --build $(REPRO_BUILD) -j $(JOBS) --target $(PACKAGE_TARGETS)
	cd $(REPRO_BUILD) && SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) cpack -G DEB >/dev/null
	tools/ci/same-package $(BUILD)/dropline_*.deb $(REPRO_BUILD)/dropline_*.deb

# Removes what `cmake --install $(BUILD) --prefix DIR` installed, as $(BUILD)/install_manifest.txt
# lists it, and the game's own directories left empty; never the player's drive.
uninstall:
	cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P packaging/uninstall.cmake

# The README's screenshot of the board, from a headless run.
docs: build
	tools/docs/make-screenshots $(BUILD) docs

bench: build
	bench/run $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz $(REPRO_BUILD)
