#!/usr/bin/env bash
# Installs what is missing, builds the Debian package and checks it:
#  - build/package: g++ in Release with Debian's hardening flags, the server
#    and the local price API (which the manual page's example uses), no tests;
#  - build/package/valmora_VERSION_ARCH.deb: the package, for
#    `apt-get install ./build/package/valmora_*.deb`;
#  - then the package test: control fields, contents and hardening, and the
#    unpacked server answering from the unpacked local price API.
# Works as root, or through sudo for another user.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh package
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DBUILD_TESTING=OFF -DVALMORA_LOCAL_API=ON -DVALMORA_DEBIAN_HARDENING=ON
cmake --build build/package -j "$(nproc)"
(cd build/package && cpack -G DEB)
bash packaging/test_debian_package.sh build/package packaging/debian/changelog --hardened
