#!/usr/bin/env bash
# Builds the Debian package from a build tree, checks its control fields and
# contents, unpacks it into a temporary directory and runs the unpacked servers
# against the local price API unpacked from the same package, over HTTPS: the
# package is known to work, not only to exist. With --hardened it also checks
# that the programs were built with Debian's hardening flags (relro, bindnow,
# stack protector, fortified functions), as lintian would.
#
#   test_debian_package.sh BUILD_DIR DEBIAN_CHANGELOG [--hardened]
set -euo pipefail

build_dir=$1
changelog=$2
hardened=${3:-}
case $hardened in
  "" | --hardened) ;;
  *) echo "unknown option $hardened" >&2; exit 2 ;;
esac

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
stand_in=""
cleanup() {
  if [ -n "$stand_in" ]; then kill "$stand_in" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The package, built into the temporary directory so that a packager's own
# cpack run in the build tree is left alone.
if ! cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB failed"
fi
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
deb="$work/valmora_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") (the project version and the changelog's top entry differ?); made: $(ls "$work"/*.deb 2>/dev/null)"

# Control fields: version, computed dependencies, short and long description.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = valmora ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', changelog says $version"
depends=$(field Depends)
for library in libc6 libcurl4 'libicu[0-9]+' 'libstdc\+\+6' ca-certificates; do
  grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "Description has no long text: $description"

# Contents, unpacked as dpkg would place them.
dpkg-deb -x "$deb" "$work/root"
server="$work/root/usr/bin/valmora_rpc_server"
mcp_server="$work/root/usr/bin/valmora_mcp_server"
local_api="$work/root/usr/bin/valmora_local_price_api"
[ -x "$server" ] || fail "no executable usr/bin/valmora_rpc_server in the package"
[ -x "$mcp_server" ] || fail "no executable usr/bin/valmora_mcp_server in the package"
[ -x "$local_api" ] || fail "no executable usr/bin/valmora_local_price_api in the package"
for page in valmora_rpc_server.1.gz valmora_mcp_server.1.gz valmora_local_price_api.1.gz; do
  [ -f "$work/root/usr/share/man/man1/$page" ] || fail "no usr/share/man/man1/$page in the package"
done
for doc in README.md LICENSE copyright changelog.gz openrpc.json valmora_client.py; do
  [ -f "$work/root/usr/share/doc/valmora/$doc" ] || fail "no usr/share/doc/valmora/$doc in the package"
done

# Hardening, read from the programs as lintian reads it: a read-only
# relocation segment, immediate binding, the stack protector and at least one
# fortified (__*_chk) function.
if [ "$hardened" = --hardened ]; then
  for program in "$server" "$mcp_server" "$local_api"; do
    name=$(basename "$program")
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no relro segment"
    readelf -dW "$program" | grep -Eq '\(BIND_NOW\)|\(FLAGS_1\).*NOW' || fail "$name is not bound now"
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$name has no stack protector"
    grep -Eq ' __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "$name calls no fortified function"
  done
fi

# The unpacked server answers "version.get" from the unpacked local price API,
# trusting its throw-away CA.
"$local_api" --port 0 --ca-file "$work/ca.pem" >"$work/stand_in.out" &
stand_in=$!
for _ in $(seq 200); do
  grep -q "^listening on" "$work/stand_in.out" && break
  kill -0 "$stand_in" 2>/dev/null || fail "the local price API ended before it listened"
  sleep 0.05
done
port=$(awk '/^listening on/ {print $3}' "$work/stand_in.out")
[ -n "$port" ] || fail "the local price API did not say which port it listens on"

# An unpacked server against the unpacked local price API, without proxies.
run_unpacked() {
  env -u HTTPS_PROXY -u https_proxy -u HTTP_PROXY -u http_proxy -u ALL_PROXY -u all_proxy \
    VALMORA_BASE_URI="https://127.0.0.1:$port/" SSL_CERT_FILE="$work/ca.pem" VALMORA_TIMEOUT_MS=10000 \
    timeout 30 "$@"
}

# The answer of an unpacked server to its last line. Its input stays open
# until every line is answered: the MCP server abandons the calls still in
# flight at the end of its input.
ask() {
  local out="$work/answers"
  : >"$out"
  {
    printf '%s\n' "${@:2}"
    for _ in $(seq 300); do
      [ "$(wc -l <"$out")" -ge $(($# - 1)) ] && break
      sleep 0.1
    done
  } | run_unpacked "$1" >"$out" || return
  tail -n 1 "$out"
}

answer=$(ask "$server" '{"jsonrpc":"2.0","id":1,"method":"version.get"}') ||
  fail "the unpacked server ended with status $?"
grep -Eq '^\{"jsonrpc":"2.0","id":1,"result":\{"version":"[^"]+"\}\}$' <<<"$answer" ||
  fail "unexpected answer to version.get: $answer"

# The unpacked MCP server answers a call of version_get the same way, after
# initialize.
mcp_answer=$(ask "$mcp_server" \
  '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25"}}' \
  '{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"version_get"}}') ||
  fail "the unpacked MCP server ended with status $?"
grep -Eq '^\{"jsonrpc":"2.0","id":2,"result":\{.*"structuredContent":\{"version":"[^"]+"\},"isError":false\}\}$' <<<"$mcp_answer" ||
  fail "unexpected answer to a call of version_get: $mcp_answer"
echo "$(basename "$deb"): Depends: $depends"
echo "unpacked server answered: $answer"
echo "unpacked MCP server answered: $mcp_answer"
