#!/bin/sh
# update_links.sh WINE TEST_EXE FILTER
# Runs the chosen cases of TEST_EXE with a link planted at each name the update uses, in game
# folders C:\qm-update-links\<case> of the prefix: a Unix link to a folder outside the game
# folder (Wine shows a link to a folder, not one to a file, as a reparse point). Removes them
# afterwards. Also a link to a game folder, C:\\qm-update-links\\through-a-link. Needs WINEPREFIX (tools/wine-harness.sh sets it).
set -eu
wine=$1 exe=$2 filter=$3
: "${WINEPREFIX:?run through tools/wine-harness.sh}"
root="$WINEPREFIX/drive_c/qm-update-links"
trap 'rm -rf "$root"' EXIT
rm -rf "$root"
for plant in Target=mg_data2.mbl StagedName=mg_gra3.mbl.qmnew BackupName=quillmoor.exe.qmold \
             PartialBackupName=mg_ogg2.mbl.qmpart JournalName=quillmoor-update.journal; do
  case=${plant%%=*} name=${plant#*=}
  mkdir -p "$root/$case" "$root/outside-$case"
  echo "outside the game folder" >"$root/outside-$case/kept.txt"
  ln -s "../outside-$case" "$root/$case/$name"
done
# A game folder the player reaches through a link of their own.
mkdir -p "$root/linked-game"
ln -s linked-game "$root/through-a-link"
"$wine" "$exe" --gtest_filter="$filter"
