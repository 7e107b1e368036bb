# Sourced by the side-by-side recording scripts, with their arguments: once the tools named in
# `tools` are there, runs the script again inside a private X session, and there leaves the
# build folder in `build` and a scratch folder, removed at exit, in `work`.
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != "--inner" ]; then
  build=$(cd "${1:-$here/build}" && pwd)
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "$(basename "$0" .sh): $tool is missing (scripts/setup.sh --test)" >&2; exit 1; }
  done
  exec "$here/scripts/with-display.sh" "$0" --inner "$build"
fi
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
