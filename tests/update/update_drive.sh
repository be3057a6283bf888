# Sourced by the update tests' drive scripts: free_drive LETTER sets $drive to the prefix's
# dosdevices entry for LETTER, and ends the script when that drive is already in use.
free_drive() {
  : "${WINEPREFIX:?run through tools/wine-harness.sh}"
  drive="$WINEPREFIX/dosdevices/$1:"
  if [ -e "$drive" ] || [ -L "$drive" ]; then
    echo "drive $1: is already in use in $WINEPREFIX" >&2
    exit 1
  fi
}
