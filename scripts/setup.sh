#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on a fresh Debian 12, as root.
# Safe to run again: apt and npm skip what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # native build
  cmake ninja-build g++ pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libnotify-dev libegl-dev
  nlohmann-json3-dev libasio-dev libssl-dev libcurl4-openssl-dev libbrotli-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the pointer of the tooltip tests, moved through the X server's test extension
  libxtst-dev
  # running under a virtual display, notifications, screenshots, browser tests
  xvfb xauth dbus dbus-x11 dunst imagemagick x11-utils xdotool chromium fonts-noto-cjk
  # the fake tray host of the tray end-to-end tests; the drag source of the file-drop test (GTK)
  python3-gi gir1.2-glib-2.0 gir1.2-gtk-3.0
  # the shell-launch tests: a recording file manager (ShowItems, run by Debian's python3) and the
  # MIME database that gives each opened file its content type
  shared-mime-info
  # completion sounds: GStreamer and its WAV, conversion and PulseAudio elements; a PulseAudio
  # server with a null sink for the sound tests; a mock notification server for the libnotify tests
  libgstreamer1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
  pulseaudio pulseaudio-utils python3-dbusmock
  # the Turkish locale under which the firewall rule key is tested
  locales
  # update signatures and benchmarks; the release host's certificates and the backup benchmark's
  # baseline digests
  minisign hyperfine openssl
  # the stand-in's task-file fixtures (an encrypted PDF) and its projects (Git working trees)
  qpdf git
  # the fuzz targets: clang's libFuzzer and sanitizer runtimes (clang 19 is the first Debian clang
  # that reads this libstdc++'s std::expected; the product itself stays on g++)
  clang-19 libclang-rt-19-dev
)

# Node.js 20 (with npm) for the web build and the stand-in service. Images that bring their own
# Node.js build carry npm inside it, and Debian's npm package would conflict with it.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The firewall rule key must not follow a locale's own lower-casing; its test runs under Turkish.
if ! locale -a 2>/dev/null | grep -qix 'tr_TR\.utf-\?8'; then
  sed -i 's/^# *\(tr_TR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  locale-gen >/dev/null
fi

# The web application, its tests and the browser tests.
npm ci --no-audit --no-fund --loglevel=error
