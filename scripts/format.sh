#!/bin/bash
# Lays out every C and C++ source of the project by .clang-format.
#   scripts/format.sh           rewrite the files in place
#   scripts/format.sh --check   change nothing; list the files that differ and
#                               fail when there are any
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c' '*.cc' 2>/dev/null || \
    find albumstudio albumremover platform tools tests bench fuzz -name '*.cpp' -o -name '*.h' -o -name '*.c')
if [[ "${1:-}" == "--check" ]]; then
    bad=0
    for f in "${files[@]}"; do
        if ! "$formatter" --style=file "$f" | cmp -s "$f" -; then
            echo "not laid out by .clang-format: $f (run scripts/format.sh)"
            bad=1
        fi
    done
    exit $bad
fi
"$formatter" --style=file -i "${files[@]}"
