#!/usr/bin/env bash
# Fails when a file of the engine layer includes a Qt Widgets header.
#   check-engine-includes.sh <file listing the engine's sources> <Qt Widgets include dirs, ;-separated>
set -u
list="$1"
IFS=';' read -r -a dirs <<<"$2"

widgetHeaders=()
for d in "${dirs[@]}"; do
    case "$d" in *QtWidgets*) ;; *) continue ;; esac
    [ -d "$d" ] || continue
    while IFS= read -r h; do widgetHeaders+=("$h"); done < <(ls "$d")
done
if [ ${#widgetHeaders[@]} -eq 0 ]; then
    echo "no Qt Widgets headers found in: $2" >&2
    exit 1
fi
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](QtWidgets/[^>\"]+|($(printf '%s|' "${widgetHeaders[@]}" | sed 's/[.]/[.]/g; s/|$//')))[>\"]"

status=0
checked=0
while IFS= read -r f; do
    [ -n "$f" ] || continue
    for g in "$f" "${f%.*}.h"; do
        [ -f "$g" ] || continue
        checked=$((checked + 1))
        if grep -nE "$pattern" "$g"; then
            echo "engine file includes a widget header: $g" >&2
            status=1
        fi
    done
done <"$list"
echo "checked $checked engine files"
exit $status
