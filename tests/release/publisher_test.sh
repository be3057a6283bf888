#!/usr/bin/env bash
# make dist as a publisher runs it, with the mistakes a publisher makes: each refused folder is
# named in one line before anything is configured, and no exe reaches the release folder; a
# good folder at a relative path with spaces and non-ASCII characters, beside a file that is not
# carried, gives a checked release, replaced as a whole; a file replaced by other content with
# an older time stamp is built again, and one only touched is not; the programs that carry the
# same payloads pack nothing again, and the benchmark's files are made once.
#   publisher_test.sh SOURCE_DIR NATIVE_BUILD WORK_PARENT FILE...
# FILE...: the names of the files an updater carries.
set -euo pipefail

source_dir=$1 native=$2 work_parent=$3
shift 3
carried=("$@")
yppack=$native/tools/yppack/yppack
# Run from inside another make: the inner one must not take the outer one's job slots.
unset MAKEFLAGS MFLAGS MAKELEVEL
mkdir -p "$work_parent"
work=$(mktemp -d "$work_parent/publisher.XXXXXX")
trap 'rm -rf "$work"' EXIT
build=$work/build dist=$work/dist
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# make dist with the test's own build and release folders.
make_dist() {
  make -C "$source_dir" --no-print-directory dist NATIVE="$native" WIN32="$build" DIST="$dist" "$@"
}

# `folder` as make, which runs in the source tree, takes a relative path.
relative() { realpath -m --relative-to="$source_dir" "$1"; }

# A folder of four small files that pack (the packer is quick on them).
good_folder() {
  mkdir -p "$1"
  local file
  for file in "${carried[@]}"; do
    for i in $(seq 200); do echo "$file line $i of the new version"; done >"$1/$file"
  done
}

# ---- the folders that are refused ------------------------------------------------------------
# name | what is done to a good folder | the line that must say so
rows=(
  "missing|rm mg_ogg2.mbl|/mg_ogg2.mbl: missing"
  "wrong case|mv mg_gra3.mbl MG_GRA3.MBL|/mg_gra3.mbl: missing; the folder has \"MG_GRA3.MBL\", whose name differs only in case"
  "empty|: >mg_data2.mbl|/mg_data2.mbl: is empty: the updater would empty every player's mg_data2.mbl"
  "folder|rm mg_gra3.mbl && mkdir mg_gra3.mbl|/mg_gra3.mbl: is a folder, not a file"
  "link to nothing|rm quillmoor.exe && ln -s gone.exe quillmoor.exe|/quillmoor.exe: is a link to nothing (gone.exe)"
  "over the limit|truncate -s 16777216 mg_ogg2.mbl|/mg_ogg2.mbl: has 16777216 bytes, more than the 16777215 a payload holds"
)
for row in "${rows[@]}"; do
  IFS='|' read -r what change expected <<<"$row"
  folder="$work/refused $what"
  rm -rf "$folder" "$dist"
  good_folder "$folder"
  (cd "$folder" && eval "$change")
  status=0
  make_dist PAYLOADS="$(relative "$folder")" >"$work/log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "$what: make dist succeeded"
  grep -Fq "yppack: $folder$expected" "$work/log" || fail "$what: no line '$expected' in: $(cat "$work/log")"
  [ "$(grep -c '^yppack: ' "$work/log")" -eq 1 ] || fail "$what: not one line: $(cat "$work/log")"
  ! grep -q 'CMake\|Call Stack\|FAILED' "$work/log" || fail "$what: the build said more: $(cat "$work/log")"
  [ ! -e "$dist" ] || fail "$what: $dist was written: $(ls -A "$dist")"
  [ ! -e "$build/CMakeCache.txt" ] || fail "$what: the build was configured before the refusal"
done

# ---- no folder at all: the samples never become a release ------------------------------------
mkdir -p "$dist"
echo "an earlier, signed release" >"$dist/quillmoor-update.exe"
status=0
make_dist >"$work/log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "make dist without PAYLOADS succeeded"
grep -Fq "the samples are for trying the updater; name the folder of the four new game files" \
  "$work/log" || fail "make dist without PAYLOADS said: $(cat "$work/log")"
[ "$(cat "$dist/quillmoor-update.exe")" = "an earlier, signed release" ] ||
  fail "make dist without PAYLOADS changed $dist"
[ ! -e "$build" ] || fail "make dist without PAYLOADS built"

# ---- a good folder: relative, with spaces and beyond ASCII, and a file that is not carried ----
folder="$work/new files ü 新版"
good_folder "$folder"
echo "notes for the team" >"$folder/readme.txt"
echo "stray file of an earlier release" >"$dist/notes.txt"
if ! make_dist PAYLOADS="$(relative "$folder")" >"$work/log" 2>&1; then
  fail "make dist on a good folder failed: $(tail -30 "$work/log")"
else
  grep -Fq "yppack: warning: $folder/readme.txt: not carried" "$work/log" ||
    fail "the file that is not carried is not named: $(cat "$work/log")"
  grep -Fq "replacing $dist, which held: notes.txt, quillmoor-update.exe (" "$work/log" ||
    fail "the earlier release is not named: $(cat "$work/log")"
  [ "$(LC_ALL=C ls -A "$dist")" = "$(printf 'SHA256SUMS\nquillmoor-update.exe')" ] ||
    fail "$dist holds $(ls -A "$dist")"
  "$yppack" verify "$dist/quillmoor-update.exe" "$folder" >/dev/null ||
    fail "the release does not carry the folder's files"
  (cd "$dist" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match"
fi

# ---- other content under an older time stamp (cp -p, tar, rsync) -----------------------------
released=$(sha256sum "$dist/quillmoor-update.exe")
for i in $(seq 300); do echo "mg_gra3.mbl line $i of a later version"; done >"$work/mg_gra3.mbl"
touch -d '2001-01-01' "$work/mg_gra3.mbl"
cp -p "$work/mg_gra3.mbl" "$folder/mg_gra3.mbl"
# The exe of the last build no longer carries the folder's files: dist.sh refuses it.
if bash "$source_dir/tools/dist.sh" "$build/quillmoor-update.exe" "$folder" "$dist" \
  >"$work/log" 2>&1; then
  fail "dist.sh took an exe that does not carry the folder's files"
fi
grep -Fq "does not carry the files of $folder" "$work/log" ||
  fail "dist.sh on a stale exe said: $(cat "$work/log")"
[ "$(sha256sum "$dist/quillmoor-update.exe")" = "$released" ] || fail "a stale exe reached $dist"
if ! make_dist PAYLOADS="$(relative "$folder")" >"$work/log" 2>&1; then
  fail "make dist after the older file failed: $(tail -30 "$work/log")"
else
  grep -q "Packing mg_gra3.mbl as GRA3" "$work/log" || fail "mg_gra3.mbl was not packed again"
  [ "$(grep -c 'Packing ' "$work/log")" -eq 1 ] || fail "more was packed: $(cat "$work/log")"
  "$yppack" verify "$dist/quillmoor-update.exe" "$folder" >/dev/null ||
    fail "the release does not carry the replaced file"
fi

# ---- the same content under a new time stamp: nothing to pack or link -----------------------
touch "$folder"/*.mbl "$folder/quillmoor.exe"
cmake --build "$build" --target quillmoor-update >"$work/log" 2>&1 || fail "the build failed"
! grep -q 'Packing\|Linking' "$work/log" || fail "a touched file was built again: $(cat "$work/log")"

# ---- more programs that carry the payloads, and the benchmark's files ------------------------
# The test programs link the payloads already packed for the updater; the benchmark's files are
# made and packed once, and only their payloads kept.
carriers=(--target resources_test cut_update bench_update)
cmake --build "$build" "${carriers[@]}" >"$work/log" 2>&1 || fail "the carriers failed: $(tail -30 "$work/log")"
! grep -q 'Packing ' "$work/log" || fail "a payload was packed again: $(grep 'Packing ' "$work/log")"
[ "$(grep -c 'Making and packing' "$work/log")" -eq 1 ] || fail "the benchmark's files were not made once"
[ -z "$(find "$build/bench" -name mg_ogg2.mbl)" ] || fail "the benchmark left its files unpacked"
cmake --build "$build" "${carriers[@]}" >"$work/log" 2>&1 || fail "the carriers failed again"
! grep -q 'Making\|Packing\|Linking' "$work/log" || fail "a second build did work: $(cat "$work/log")"

# ---- a signed release, replaced, is named as signed -------------------------------------------
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 1 \
  -subj /CN=publisher-test >/dev/null 2>&1
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -in "$dist/quillmoor-update.exe" \
  -out "$work/signed.exe" >/dev/null
bash "$source_dir/tools/dist.sh" "$work/signed.exe" "$folder" "$dist" >"$work/log" 2>&1 ||
  fail "dist.sh refused the signed exe: $(cat "$work/log")"
make_dist PAYLOADS="$(relative "$folder")" >"$work/log" 2>&1 || fail "make dist over a signed release failed"
grep -q "which held: SHA256SUMS, quillmoor-update.exe (.*, signed)" "$work/log" ||
  fail "the signed release is not named as signed: $(grep replacing "$work/log")"

[ "$failures" -eq 0 ] || exit 1
echo "publisher: ${#rows[@]} refused folders, a release from a good one, rebuilt by content"
