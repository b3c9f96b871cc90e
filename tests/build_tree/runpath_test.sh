#!/usr/bin/env bash
# Every ELF file in a build tree (executables, the skin engine, any shared library or object): no
# RPATH or RUNPATH entry may be empty or relative, as the loader would read such an entry relative
# to whatever the working folder is when the program starts. Entries that begin with / or $ORIGIN
# are fine. Needs readelf (binutils).
#
# usage: tests/build_tree/runpath_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: runpath_test.sh BUILD_DIR}
command -v readelf >/dev/null || { echo "missing readelf (Debian: binutils)" >&2; exit 2; }

elf_files=0
bad=0
while IFS= read -r -d '' file; do
  [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == '177ELF' ]] || continue
  elf_files=$((elf_files + 1))
  while IFS= read -r line; do
    kind=${line%%)*}
    kind=${kind##*(}
    list=${line#*[}
    list=${list%]}
    rest=$list:
    while [[ -n $rest ]]; do
      entry=${rest%%:*}
      rest=${rest#*:}
      if [[ -z $entry || ($entry != /* && $entry != '$ORIGIN'* && $entry != '${ORIGIN}'*) ]]; then
        echo "$file: $kind [$list] has an empty or relative entry"
        bad=$((bad + 1))
        break
      fi
    done
  done < <(readelf -d "$file" 2>/dev/null | grep -E '\((RPATH|RUNPATH)\)' || true)
done < <(find "$build" -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' -o -name '*.dll' \) \
  -not -path '*/CMakeFiles/*' -print0)

echo "$elf_files ELF files read, $bad with an empty or relative RPATH or RUNPATH entry"
((elf_files > 0)) || { echo "no ELF file in $build: build it first" >&2; exit 1; }
((bad == 0))
