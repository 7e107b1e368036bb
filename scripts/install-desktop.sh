#!/usr/bin/env bash
# Declares Zorvik to the desktop for the current user: a desktop file (so the file manager
# offers "Open with Zorvik" for images and ".zorv" projects), the project file type, and the icon.
#   scripts/install-desktop.sh /absolute/path/to/zorvik
set -euo pipefail

executable=${1:?usage: install-desktop.sh /absolute/path/to/zorvik}
case "$executable" in
  /*) ;;
  *) executable="$(cd "$(dirname "$executable")" && pwd)/$(basename "$executable")" ;;
esac
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}

# A path in Exec= goes inside double quotes with ", `, $ and \ escaped; in a desktop file's
# string value every \ is then written twice.
# A "%" is doubled, as Exec= reserves it for field codes.
case "$executable" in
  *$'\n'*) echo "install-desktop.sh: a path with a line break can't go into a desktop file" >&2; exit 1 ;;
esac
quoted=$(printf '%s' "$executable" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
tryexec=$(printf '%s' "$executable" | sed -e 's/\\/\\\\/g')

mkdir -p "$data/applications" "$data/mime/packages" "$data/icons/hicolor/scalable/apps"
install -m 644 "$here/../ZorvApp/resources/zorvik.svg" "$data/icons/hicolor/scalable/apps/zorvik.svg"

cat >"$data/applications/zorvik.desktop.tmp" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Zorvik
GenericName=Screenshot Tool
Comment=Take screenshots and screen recordings, mark them up and present them
Exec="$quoted" %F
TryExec=$tryexec
Icon=zorvik
Terminal=false
StartupNotify=false
Categories=Graphics;Utility;
Keywords=screenshot;screen;capture;recording;annotate;
MimeType=image/png;image/jpeg;image/tiff;image/gif;image/bmp;image/webp;image/heic;image/heif;image/svg+xml;application/x-zorv;
DESKTOP
mv "$data/applications/zorvik.desktop.tmp" "$data/applications/zorvik.desktop"

cat >"$data/mime/packages/zorvik.xml" <<'MIME'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-zorv">
    <comment>Zorvik project</comment>
    <sub-class-of type="application/json"/>
    <generic-icon name="image-x-generic"/>
    <glob pattern="*.zorv"/>
  </mime-type>
</mime-info>
MIME

# The caches are a convenience: without the tools the desktop rebuilds them at its next start.
if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$data/mime" >/dev/null 2>&1 || true
fi
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$data/applications" >/dev/null 2>&1 || true
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1; then
  gtk-update-icon-cache -q -t "$data/icons/hicolor" >/dev/null 2>&1 || true
fi
echo "Zorvik: desktop file installed in $data/applications/zorvik.desktop"
