#!/usr/bin/env bash
# Writes what `dorv` says about itself into OUT: the completion scripts
# (OUT/completions/{dorv,_dorv,dorv.fish}) and the manual pages
# (OUT/man/<page>.1.gz), one per page that `dorv help --list` names.
#   scripts/shell-files.sh DORV OUT
set -euo pipefail
dorv="$1"
out="$2"
# What the pages and scripts say must not depend on where the build ran.
unset DORV_ROOT
rm -rf "$out/completions" "$out/man"
mkdir -p "$out/completions" "$out/man"
"$dorv" completion bash >"$out/completions/dorv"
"$dorv" completion zsh >"$out/completions/_dorv"
"$dorv" completion fish >"$out/completions/dorv.fish"
for page in $("$dorv" help --list); do
  "$dorv" help --roff "$page" | gzip -9n >"$out/man/$page.1.gz"
done
touch "$out/stamp"
