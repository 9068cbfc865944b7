#!/usr/bin/env bash
# Fetches pinned npm packages into a folder and unpacks each one there, once.
#
#   scripts/fetch_js.sh DIR "name@version sha512-..." ...
#
# A package is fetched only when DIR/name-version/ is missing. Each tarball's
# sha512 must equal the pinned integrity value, otherwise nothing is unpacked
# and the script stops with status 1. NPM (default npm) names the client, so
# tests can stand in a local one.
set -euo pipefail

dest="$1"; shift
npm_cmd="${NPM:-npm}"
mkdir -p "$dest"
for entry in "$@"; do
  package="${entry%% *}"
  want="${entry#* }"
  name="${package%@*}"
  version="${package##*@}"
  folder="$dest/$name-$version"
  [ -f "$folder/.integrity" ] && [ "$(cat "$folder/.integrity")" = "$want" ] && continue
  echo "setup: fetching $package"
  tmp=$(mktemp -d)
  (cd "$tmp" && "$npm_cmd" pack --silent "$package" >/dev/null)
  tarball=$(ls "$tmp"/*.tgz 2>/dev/null | head -n1)
  if [ -z "$tarball" ]; then
    echo "setup: $package could not be fetched" >&2
    rm -rf "$tmp"
    exit 1
  fi
  got="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
  if [ "$got" != "$want" ]; then
    echo "setup: checksum mismatch for $package (expected $want, got $got), refusing to use it" >&2
    rm -rf "$tmp"
    exit 1
  fi
  rm -rf "$folder"
  mkdir -p "$folder"
  tar -xzf "$tarball" -C "$folder" --strip-components=1
  echo "$want" > "$folder/.integrity"
  rm -rf "$tmp"
done
