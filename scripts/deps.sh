#!/bin/sh
# Installs the Debian packages the build and the tests need, only those missing.
# "deps.sh bench" adds what the benchmark needs (the peers it is compared with),
# "deps.sh fuzz" the compiler and runtime of the fuzz targets. The checks of what is
# installed need desktop-file-utils, appstream and groff; make package dpkg-dev and file.
set -e
PKGS="cmake g++ make pkg-config qt6-base-dev libsdl2-dev libgtest-dev libbenchmark-dev \
 fonts-liberation fonts-dejavu-core xvfb openbox xdotool wmctrl x11-utils imagemagick \
 libx11-dev libxtst-dev libxcb1-dev clang-format python3 \
 desktop-file-utils appstream groff-base dpkg-dev file \
 dbus-daemon at-spi2-core python3-pyatspi \
 orca speech-dispatcher espeak-ng \
 xfwm4 icewm weston qt6-wayland"
PKGS="$PKGS fluxbox fvwm3 i3-wm"
PKGS="$PKGS metacity wmaker x11-xserver-utils"
# setxkbmap, for the key layouts the keyboard scenarios switch to.
PKGS="$PKGS x11-xkb-utils"
PKGS="$PKGS stress-ng"
# The package's checks: Debian's own linter.
PKGS="$PKGS lintian"
# Translations: lupdate/lrelease (and their CMake functions), the toolkit's own texts in
# each language, the locales the tests run under, and msgfmt for the desktop entry and the
# metainfo.
PKGS="$PKGS qt6-l10n-tools qt6-tools-dev qt6-translations-l10n locales-all gettext"
# Japanese and Chinese captions need a CJK face, as a Debian desktop in those languages has.
PKGS="$PKGS fonts-noto-cjk"
# GNOME's dark style as Qt programs get it (the GTK platform theme), for the colour tests.
PKGS="$PKGS qt6-gtk-platformtheme"
# The C library's own texts (an error's cause in the player's language).
PKGS="$PKGS libc-l10n"
if [ "$1" = "bench" ]; then
  PKGS="$PKGS sgt-puzzles gnome-taquin x11-apps libxdamage-dev dbus-daemon"
fi
if [ "$1" = "fuzz" ]; then
  PKGS="$PKGS clang libclang-rt-14-dev"
fi
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing:$missing"
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing >/dev/null
