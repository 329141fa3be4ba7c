# Thin front over CMake.
#   make deps    install the Debian packages the build and the tests need (only those missing)
#   make build   configure and build the normal tree in build/
#   make check   deps, then build and test twice: normal and AddressSanitizer+UBSan

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

DEB_PACKAGES = g++ cmake make pkg-config libsqlite3-dev librpm-dev zlib1g-dev libiberty-dev \
               gettext libgtest-dev googletest rpm libxml2-dev sqlite3 hyperfine \
               gpg gpg-agent gpgconf

.PHONY: deps build build-asan check test test-asan clean

deps:
	@missing=""; \
	for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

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

check: test test-asan

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
