#!/usr/bin/env bash
# Installs a built tree for the current user and prints the install folder.
#   scripts/install.sh BUILD_DIR
# The install folder is $ALBUMSTUDIO_INSTALL_DIR, else ~/.local/opt/Pelmaro.
# The programs, libraries and sample content go there; then the setup program
# lays out the work folder, records the install folder in it and writes the
# desktop entries.
set -euo pipefail
build_dir=${1:?usage: install.sh BUILD_DIR}
: "${HOME:?HOME is not set}"
install_dir=${ALBUMSTUDIO_INSTALL_DIR:-$HOME/.local/opt/Pelmaro}
cmake --install "$build_dir" --prefix "$install_dir" >/dev/null
"$install_dir/albumstudio-setup" "$install_dir" >&2
echo "$install_dir"
