# Thin front over CMake.
#   make deps    install the Debian packages the build and the tests need (only those missing)
#   make build   configure and build the normal tree in build/
#   make check   deps, then build and test twice: normal and AddressSanitizer+UBSan; after the
#                normal pass, the browser and load tests against the demo site
#   make demo    serve the sample distribution on 127.0.0.1 (Ctrl-C stops it): with lighttpd
#                and the CGI, or as SERVER=lighttpd-fastcgi or SERVER=nginx says
#   make format  clang-format every C++ file of the tree in place; `make format-check` (part of
#                `make check`) fails on a file that is not formatted
#   make fuzz    build the libFuzzer harnesses in build-fuzz/ (clang) and run each for
#                FUZZ_SECONDS (default 60), all at once; `make check` runs them for 10 s

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
DEMO_BUILD ?= build-demo
DEMO_SITE   = $(abspath $(DEMO_BUILD))/site
SERVER     ?= lighttpd
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_CMAKE_ARGS ?=

DEB_PACKAGES = g++ cmake make pkg-config libsqlite3-dev librpm-dev zlib1g-dev libzstd-dev libiberty-dev \
               gettext libgtest-dev googletest rpm libxml2-dev sqlite3 hyperfine locales python3 \
               gpg gpg-agent gpgconf patch cpio time createrepo-c \
               lighttpd nginx spawn-fcgi rsync chromium nodejs \
               clang libclang-rt-14-dev clang-format git \
               python3-jsonschema python3-feedparser jing libfcgi-dev
# npm comes with some builds of nodejs, whose package then conflicts with Debian's npm: it is
# installed only when the command is missing.
DEB_COMMANDS = npm

.PHONY: deps build build-asan check test test-asan clean demo demo-site test-server \
        build-fuzz fuzz test-fuzz format format-check bench-deploy

deps:
	@missing=""; \
	for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
	@for c in $(DEB_COMMANDS); do \
	  command -v $$c >/dev/null || { apt-get update && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$c; } || exit 1; \
	done

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DOVELYN_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)

check: format-check test test-server test-asan test-fuzz

# The C++ files under version control, formatted by the root .clang-format.
CXX_FILES = git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h'

format: deps
	$(CXX_FILES) | xargs -0 clang-format -i

format-check: deps
	$(CXX_FILES) | xargs -0 clang-format --dry-run -Werror

# The libFuzzer harnesses of tests/fuzz in their own tree, built with clang (the product's trees
# use g++). `make fuzz` runs each for FUZZ_SECONDS; `make test-fuzz` for 10 s, so that a
# harness that no longer builds or fails at once is caught.
build-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DOVELYN_FUZZ=ON $(FUZZ_CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j$(JOBS)

fuzz: build-fuzz
	tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

test-fuzz: build-fuzz
	tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) 10

# The CGI and ovelyn-index built for the sample configuration in their own tree, and the demo
# site around them: its packages built with rpmbuild (kept in $(DEMO_BUILD)/packages/), their
# databases written by ovelyn-index.
demo-site: deps
	cmake -S . -B $(DEMO_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVELYN_TESTS=OFF \
	      -DOVELYN_CONFIG_FILE=$(DEMO_SITE)/tarnwick.conf -DOVELYN_FAVICON_URL=/favicon/ \
	      -DOVELYN_LOCALE_DIR=$(DEMO_SITE)/share/locale $(CMAKE_ARGS)
	cmake --build $(DEMO_BUILD) -j$(JOBS) --target ovelyn ovelyn-index
	JOBS=$(JOBS) demo/build-site.sh $(DEMO_SITE) $(DEMO_BUILD)/src/ovelyn $(DEMO_BUILD)/src/ovelyn-index

demo: demo-site
	demo/serve.sh --server $(SERVER) $(DEMO_SITE)

# The demo site under real web servers: headless Chromium on the embedding page through
# lighttpd with the CGI and through nginx with the program over FastCGI, the injection attempts
# against it and a hostile copy of it (lighttpd with the CGI), then eight concurrent clients
# through each way demo/serve.sh serves it. Each test starts and stops its own servers.
# The browser tests that run against the demo site behind each server (every *_test.js of
# tests/browser but the injection test, which runs the test CGI on its own).
BROWSER_TESTS = $(filter-out %/injection_test.js,$(wildcard tests/browser/*_test.js))

test-server: build demo-site
	cd tests/browser && npm ci --no-audit --no-fund
	for server in lighttpd nginx; do \
	  OVELYN_DEMO_SERVER=$$server OVELYN_DEMO_SITE=$(DEMO_SITE) \
	    OVELYN_SCREENSHOTS=$(abspath $(DEMO_BUILD))/screenshots-$$server \
	    node --test $(BROWSER_TESTS) || exit 1; \
	done
	OVELYN_DEMO_SITE=$(DEMO_SITE) OVELYN_TEST_CGI=$(abspath $(BUILD))/src/ovelyn_test_cgi \
	  node --test tests/browser/injection_test.js
	cmake --build $(BUILD) -j$(JOBS) --target server_load_test
	for server in lighttpd lighttpd-fastcgi nginx; do \
	  OVELYN_DEMO_SERVER=$$server OVELYN_DEMO_SITE=$(DEMO_SITE) $(BUILD)/tests/server_load_test \
	    || exit 1; \
	done

# The deployment test of tests/deploy for a minute under sixteen clients, once with a max-age
# of 60 s and once with none, printing the cache's hit ratio, the 304 counts and the backends'
# request counts (the figures of docs/deployment.md).
bench-deploy: build
	bash tests/deploy/build_packages.sh $(BUILD)/tests/deploy-rpms
	for age in 60 0; do \
	  python3 tests/deploy/deploy_test.py --cgi $(BUILD)/src/ovelyn_test_cgi \
	    --indexer $(BUILD)/src/ovelyn-index --packages $(BUILD)/tests/deploy-rpms \
	    --seconds 60 --clients 16 --max-age $$age || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(DEMO_BUILD) $(FUZZ_BUILD)
