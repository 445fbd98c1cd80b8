#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need, and only
# those that are missing, so that running it again costs nothing.
set -euo pipefail

packages=(
  # The server alone (cmake -DBUILD_TESTING=OFF) needs only these.
  build-essential cmake libcurl4-openssl-dev libicu-dev
  # Tests, benchmarks, the clang sanitizer build and the stand-in price API.
  ninja-build pkg-config clang libclang-rt-14-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libsimdjson-dev libnghttp2-dev
  openssl curl nghttp2-server tinyproxy microsocks nginx zlib1g-dev
  # The Debian package and its test (cpack -G DEB, dpkg-shlibdeps, dpkg-deb).
  dpkg-dev file
  # The documents' tests and the client examples.
  python3 python3-jsonschema groff-base
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  sudo=""
  if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
