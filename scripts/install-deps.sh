#!/usr/bin/env bash
# Installs the Debian 12 packages that one command needs, and only those that
# are missing, so that running it again costs nothing.
#
#   bash scripts/install-deps.sh [PROFILE...]
#
# PROFILE is the command's: run, demo, package, benchmark, fuzz or test (the
# default; the test command builds, tests, packages, benchmarks and fuzzes, so
# it needs everything). Works as root, or through sudo for another user.
# Packages come without their recommendations, so whatever a command reaches
# for at run time (ca-certificates above all) is named here.
set -euo pipefail

# The compiler, CMake, Ninja and the libraries of the server itself: enough
# for the server alone (cmake -DBUILD_TESTING=OFF).
server=(build-essential cmake ninja-build libcurl4-openssl-dev libicu-dev)
# The local price API (-DVALMORA_LOCAL_API=ON): cpp-httplib and OpenSSL.
local_api=(pkg-config libssl-dev libcpp-httplib-dev)

# Node and npm for the MCP server's test, which drives it with the Model
# Context Protocol SDKs' clients; Debian's only where no node or npm is on the
# PATH, so that one installed otherwise (NodeSource's, say) is left alone.
# Debian's Node 18 is older than the v2 client needs: the test then brings a
# newer one from npm's registry into its build tree.
node_packages() {
  command -v node >/dev/null || echo nodejs
  command -v npm >/dev/null || echo npm
}

profile_packages() {
  case $1 in
    # The server and the CAs it trusts by default.
    run) echo "${server[*]} ca-certificates" ;;
    # The server, the local price API and the Python driver of the session.
    demo) echo "${server[*]} ${local_api[*]} python3" ;;
    # The package (cpack -G DEB runs dpkg-shlibdeps and file) and its test.
    package) echo "${server[*]} ${local_api[*]} dpkg-dev file" ;;
    # The end-to-end benchmark: Google Benchmark and simdjson are looked for
    # with the benchmarks on, OpenSSL and libnghttp2 for the TLS and HTTP/2 of
    # its canned-body server, zlib for its compressed page; openssl makes its
    # certificate, and curl is timed beside the server.
    benchmark) echo "${server[*]} pkg-config libssl-dev libbenchmark-dev libsimdjson-dev libnghttp2-dev zlib1g-dev openssl curl" ;;
    # The libFuzzer targets, built with clang and its sanitizer runtimes.
    fuzz) echo "${server[*]} clang libclang-rt-14-dev" ;;
    # Every build of the test command: GoogleTest, the real peers the tests
    # start on 127.0.0.1 (openssl, nghttpd, nginx, tinyproxy, microsocks),
    # zlib to make compressed bodies, the
    # system's CAs (a folder named by SSL_CERT_DIR is checked beside them),
    # the documents' tests (Python, jsonschema, groff), the package test and
    # the benchmarks and fuzz targets that are built and run too; ccache, so
    # that building a fresh clone again costs little; clang-format and
    # clang-tidy for the style check; Node and npm.
    test)
      echo "$(profile_packages package) $(profile_packages benchmark) $(profile_packages fuzz)" \
        "libgtest-dev libgmock-dev nghttp2-server nginx tinyproxy-bin microsocks ccache" \
        "clang-format clang-tidy" \
        "ca-certificates zlib1g-dev" \
        "python3 python3-jsonschema groff-base" $(node_packages)
      ;;
    *) return 1 ;;
  esac
}

if [ $# -eq 0 ]; then set -- test; fi
wanted=()
for profile in "$@"; do
  if ! list=$(profile_packages "$profile"); then
    echo "install-deps.sh: unknown profile '$profile' (run, demo, package, benchmark, fuzz, test)" >&2
    exit 2
  fi
  read -r -a packages <<<"$list"
  wanted+=("${packages[@]}")
done

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then exit 0; fi

as_root=()
if [ "$(id -u)" != 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: missing packages (${missing[*]}); run as root or install sudo" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
