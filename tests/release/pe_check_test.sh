#!/usr/bin/env bash
# The release check must pass on the built exe and catch each fault below in a copy of it that
# has exactly that fault: one flipped flag, one changed manifest attribute, one wrong string.
#   pe_check_test.sh EXE ICO VERSION EXPECTED_IMPORTS
set -euo pipefail

exe=$1 ico=$2 version=$3 expected_imports=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() { bash "$here/pe_check.sh" "$1" "$ico" "$version" "$expected_imports"; }

if ! check "$exe" >"$work/out" 2>&1; then
  cat "$work/out"
  echo "FAIL: the release check rejects the built exe" >&2
  exit 1
fi

# Perl helpers over the whole file in $_: the PE header's offset, bit and field edits, and
# same-length text swaps (padded with spaces; "16" for UTF-16 text).
prelude='
  use Encode qw(encode decode);
  sub pe { unpack("V", substr($_, 60, 4)) }
  sub clear16 { my ($at, $bits) = @_; substr($_, $at, 2) = pack("v", unpack("v", substr($_, $at, 2)) & ~$bits) }
  sub set16 { my ($at, $bits) = @_; substr($_, $at, 2) = pack("v", unpack("v", substr($_, $at, 2)) | $bits) }
  sub put { my ($at, $format, $value) = @_; substr($_, $at, length pack($format, $value)) = pack($format, $value) }
  sub swap { my ($from, $to) = @_; $to .= " " x (length($from) - length($to)); s/\Q$from\E/$to/g or die "no $from\n" }
  sub swap16 { swap(map { encode("UTF-16LE", decode("UTF-8", $_)) } @_) }
'

# description | perl edit | text the check must report
cases=(
  'ASLR off|clear16(pe() + 0x5e, 0x40)|DYNAMIC_BASE'
  'DEP off|clear16(pe() + 0x5e, 0x100)|NX_COMPAT'
  'relocations stripped|set16(pe() + 0x16, 0x1)|relocations are stripped'
  'console subsystem|put(pe() + 0x5c, "v", 3)|GUI subsystem'
  'link time from the clock|put(pe() + 8, "V", 1767225600)|TimeDateStamp'
  'runs as invoker|swap(q{level="requireAdministrator"}, q{level="asInvoker"})|administrator rights'
  'uiAccess on|swap(q{uiAccess="false"}, q{uiAccess="true"})|uiAccess'
  'old common controls|swap(q{Common-Controls" version="6.0.0.0"}, q{Common-Controls" version="5.8.0.0"})|common controls 6'
  'no Windows 10 entry|swap(q{8e0f7a12}, q{00000000})|supports 10 and 11'
  'system DPI aware only|swap(q{>true/pm<}, q{>true<})|per-monitor DPI awareness for Windows 8.1'
  'no DPI awareness v2|swap(q{PerMonitorV2, PerMonitor}, q{PerMonitor})|DPI awareness v2'
  'wrong company|swap16("Kestrelby", "Kestrel")|CompanyName Kestrelby'
  'wrong file version|put(index($_, pack("V", 0xFEEF04BD)) + 8, "V", 0x00020000)|fixed FileVersion'
  'English version block|swap16("041104B0", "040904B0")|string 041104B0'
  'icon pixel changed|my $i = index($_, pack("V3", 40, 48, 96)); substr($_, $i + 2000, 1) ^= "\x01"|48x48 icon differs'
  'new import|swap("KERNEL32.dll", "USER32.dll\0\0")|import list changed'
  'DLL outside the system folder|swap("msvcrt.dll", "msvcrx.dll")|not a system DLL'
)

failures=0
for case in "${cases[@]}"; do
  IFS='|' read -r description edit expected <<<"$case"
  cp "$exe" "$work/mutant.exe"
  if ! perl -0777 -pi -e "BEGIN { $prelude } $edit" "$work/mutant.exe" 2>"$work/out"; then
    echo "FAIL: $description: cannot apply the fault: $(cat "$work/out")" >&2
    failures=$((failures + 1))
  elif check "$work/mutant.exe" >"$work/out" 2>&1; then
    echo "FAIL: $description: the release check passes" >&2
    failures=$((failures + 1))
  elif ! grep -Fq "$expected" "$work/out"; then
    echo "FAIL: $description: the release check does not report \"$expected\":" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "the release check catches all ${#cases[@]} faults"
