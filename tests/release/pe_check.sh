#!/usr/bin/env bash
# Reads the built updater with binutils and fails on any drift from what a release must be:
# header flags (ASLR, DEP, relocations, GUI subsystem, zero link time), the import table, the
# manifest, the version information, the icon and the four payloads.
#   pe_check.sh EXE ICO VERSION EXPECTED_IMPORTS
set -euo pipefail

exe=$1 ico=$2 version=$3 expected_imports=$4
here=$(cd "$(dirname "$0")" && pwd)
objdump=i686-w64-mingw32-objdump
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

headers=$("$objdump" -p "$exe")

# --- Headers -------------------------------------------------------------------------------
header_rules=(
  '^Magic[[:space:]]+010b[[:space:]]|a 32-bit (PE32) image'
  '^Subsystem[[:space:]]+00000002[[:space:]]|the Windows GUI subsystem'
  '^[[:space:]]+DYNAMIC_BASE$|DYNAMIC_BASE (ASLR)'
  '^[[:space:]]+NX_COMPAT$|NX_COMPAT (DEP)'
)
for rule in "${header_rules[@]}"; do
  grep -Eq "${rule%%|*}" <<<"$headers" || fail "header lacks ${rule#*|}"
done
if grep -q 'relocations stripped' <<<"$headers"; then
  fail "relocations are stripped: ASLR cannot move the image"
fi
reloc_size=$(awk '$1 == "Entry" && $2 == "5" { print $4 }' <<<"$headers")
sections=$("$objdump" -h "$exe")
if [ "${reloc_size:-00000000}" = 00000000 ] || ! grep -q ' \.reloc ' <<<"$sections"; then
  fail "no .reloc section with a base relocation table"
fi
# The link time, read from the file header itself: it must not come from the clock.
pe_offset=$(od -An -t u4 -j 60 -N 4 "$exe" | tr -d ' ')
timestamp=$(od -An -t u4 -j $((pe_offset + 8)) -N 4 "$exe" | tr -d ' ')
[ "$timestamp" = 0 ] || fail "TimeDateStamp is $timestamp, not 0"

# --- Imports -------------------------------------------------------------------------------
# DLLs that Windows takes from the system folder whatever the search order says (KnownDLLs), and
# comctl32, which the manifest binds to its side-by-side version 6.
allowed_imports=(advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll
                 ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll)
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
for dll in $imports; do
  [[ " ${allowed_imports[*]} " == *" $dll "* ]] || fail "imports $dll, which is not a system DLL"
done
expected=$(grep -v '^#' "$expected_imports" | sort -u)
if [ "$imports" != "$expected" ]; then
  fail "import list changed (update $(basename "$expected_imports") if this is intended):"
  diff <(echo "$expected") <(echo "$imports") | sed -n 's/^[<>]/  &/p' >&2 || true
fi

# --- Resources -----------------------------------------------------------------------------
# objdump prints the resource tree indented by level: type, name, language, then the leaf with
# its RVA and size. One line per leaf: TYPE NAME RVA SIZE (type and numeric names in hex).
resources=$(awk '
  function id(line) {
    if (line ~ /name: /) { sub(/.*\]: /, "", line); sub(/, Value.*/, "", line); return line }
    sub(/.*ID: /, "", line); sub(/, Value.*/, "", line); sub(/^(0x)?0*/, "", line)
    return "#" (line == "" ? "0" : line)
  }
  /^[0-9a-f]+ +Entry: / { match($0, /^[0-9a-f]+ +/); depth = RLENGTH - length($1) }
  /^[0-9a-f]+ +Entry: / && depth == 3 { type = id($0) }
  /^[0-9a-f]+ +Entry: / && depth == 5 { name = id($0) }
  /Leaf: Addr:/ { addr = $4; size = $6; sub(/,/, "", addr); sub(/,/, "", size)
                  print type, name, addr, size }
' <<<"$headers")

image_base=$((16#$(awk '$1 == "ImageBase" { print $2 }' <<<"$headers")))
read -r rsrc_vma rsrc_offset < <(awk '$2 == ".rsrc" { print $4, $6 }' <<<"$sections")
rsrc_rva=$((16#$rsrc_vma - image_base))

# bytes FILE OFFSET LENGTH: that part of FILE on stdout.
bytes() { dd if="$1" bs=64K iflag=skip_bytes,count_bytes skip="$2" count="$3" status=none; }

# resource TYPE NAME OUT: writes the resource's bytes to OUT; fails when it is absent.
resource() {
  local line
  line=$(awk -v t="$1" -v n="$2" '$1 == t && $2 == n' <<<"$resources")
  [ -n "$line" ] || return 1
  local addr size
  read -r _ _ addr size <<<"$line"
  bytes "$exe" $((addr - rsrc_rva + 16#$rsrc_offset)) $((size)) >"$3"
}
names_of() { awk -v t="$1" '$1 == t { print $2 }' <<<"$resources" | tr '\n' ' '; }

# The packed payloads, as RCDATA under the names of the updater's payload list, each starting with
# the "YP" header.
payloads=$(sed -n '/kPayloadList\[\] = {/,/};/p' "$here/../../codec/payload_list.h" |
  grep -o '{L"[A-Z0-9_]*"' | tr -d '{L"')
[ -n "$payloads" ] || fail "no payload names found in codec/payload_list.h"
for payload in $payloads; do
  if ! resource '#a' "$payload" "$work/payload"; then
    fail "no RCDATA resource $payload"
  elif [ "$(head -c 2 "$work/payload")" != YP ]; then
    fail "RCDATA $payload is not a packed payload"
  fi
done

# The manifest: exactly one, id 1 (the one the loader reads for an exe).
[ "$(names_of '#18')" = '#1 ' ] || fail "manifests are [$(names_of '#18')], not one with id 1"
if resource '#18' '#1' "$work/manifest"; then
  manifest_rules=(
    'level="requireAdministrator"|requests administrator rights'
    'uiAccess="false"|sets uiAccess to false'
    'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"|binds common controls 6'
    '{e2011457-1546-43c5-a5fe-008deee3d3f0}|supports Vista'
    '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}|supports 7'
    '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}|supports 8'
    '{1f676c76-80e1-4239-95bb-83d0f6d0da78}|supports 8.1'
    '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}|supports 10 and 11'
    '>true/pm</dpiAware>|declares per-monitor DPI awareness for Windows 8.1 and 10'
    '>PerMonitorV2, PerMonitor</dpiAwareness>|declares per-monitor DPI awareness v2'
  )
  # Attributes may wrap onto the next line: compare with the whitespace folded.
  folded=$(tr -s ' \n\r\t' ' ' <"$work/manifest")
  for rule in "${manifest_rules[@]}"; do
    grep -Fq "${rule%%|*}" <<<"$folded" || fail "manifest no longer ${rule#*|}"
  done
fi

# The version information, in Japanese with UTF-16 strings.
if resource '#10' '#1' "$work/version"; then
  perl "$here/resource_dump.pl" version "$work/version" >"$work/version.txt"
  version_rules=(
    "fixed FileVersion $version"
    "fixed ProductVersion $version"
    "string 041104B0 CompanyName Kestrelby"
    "string 041104B0 FileDescription Quillmoor アップデーター"
    "string 041104B0 FileVersion $version"
    "string 041104B0 LegalCopyright © 2026 Kestrelby"
    "string 041104B0 OriginalFilename quillmoor-update.exe"
    "string 041104B0 ProductName Quillmoor アップデーター"
    "string 041104B0 ProductVersion $version"
    "translation 0411 04b0"
  )
  for rule in "${version_rules[@]}"; do
    grep -Fxq "$rule" "$work/version.txt" || fail "version information lacks \"$rule\""
  done
else
  fail "no version resource with id 1"
fi

# The icon: the one icon group (so Explorer shows it), with our 16, 32 and 48 pixel images,
# each the very image of the committed .ico.
[ "$(names_of '#e')" = '#1 ' ] || fail "icon groups are [$(names_of '#e')], not one with id 1"
if resource '#e' '#1' "$work/group"; then
  perl "$here/resource_dump.pl" ico "$ico" >"$work/ico.txt"
  perl "$here/resource_dump.pl" group "$work/group" >"$work/group.txt"
  sizes=$(awk '{ print $2 "x" $3 "x" $4 }' "$work/group.txt" | sort | tr '\n' ' ')
  [ "$sizes" = "16x16x32 32x32x32 48x48x32 " ] || fail "icon images are [$sizes]"
  while read -r _ width height bits id; do
    read -r offset length < <(awk -v w="$width" -v h="$height" -v b="$bits" \
      '$2 == w && $3 == h && $4 == b { print $5, $6 }' "$work/ico.txt")
    if ! resource '#3' "#$(printf '%x' "$id")" "$work/icon"; then
      fail "icon group names icon $id, which is missing"
    elif ! cmp -s "$work/icon" <(bytes "$ico" "$offset" "$length"); then
      fail "the ${width}x$height icon differs from $(basename "$ico")"
    fi
  done <"$work/group.txt"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures release check(s) failed for $exe" >&2
  exit 1
fi
echo "release checks passed: imports $(echo $imports)"
