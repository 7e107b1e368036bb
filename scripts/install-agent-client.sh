#!/usr/bin/env bash
# Installs the official MCP client that the agent tests drive (tests/agent/node) into FOLDER,
# from its lock file, once: the tests only read it. Another run installing at the same time
# never empties a folder in use: each installs beside it and moves its copy in whole.
#   scripts/install-agent-client.sh FOLDER
set -euo pipefail

source="$(cd "$(dirname "$0")/../tests/agent/node" && pwd)"
target="${1:?usage: install-agent-client.sh FOLDER}"

installed() {
  [ -f "$target/node_modules/@modelcontextprotocol/sdk/package.json" ] \
    && cmp -s "$source/package-lock.json" "$target/package-lock.json"
}
link() { ln -sfn "$source/e2e.mjs" "$target/e2e.mjs"; }
installed && { link; exit 0; }

command -v npm >/dev/null 2>&1 || { echo "Zorvik: npm is missing (scripts/setup.sh --test installs it)" >&2; exit 1; }
mkdir -p "$(dirname "$target")"
staging="$(mktemp -d "$target.new.XXXXXX")"
trap 'rm -rf "$staging"' EXIT
chmod 755 "$staging"
cp "$source/package.json" "$source/package-lock.json" "$staging/"
# The client script stays in the source tree; run through this link (node --preserve-symlinks-main),
# it finds the packages installed here.
ln -s "$source/e2e.mjs" "$staging/e2e.mjs"
(cd "$staging" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
installed && { link; exit 0; }
old="$(mktemp -d "$target.old.XXXXXX")"
[ -e "$target" ] && mv -T "$target" "$old/previous"
mv -T "$staging" "$target"
rm -rf "$old"
