#!/usr/bin/perl
# Decodes the resource blobs that the release check reads, one fact a line:
#   version FILE   a VS_VERSIONINFO blob: "fixed FileVersion 1.0.0.0", "string BLOCK Key Value",
#                  "translation LANG CODEPAGE" (hex)
#   group FILE     a group-icon blob: "icon WIDTH HEIGHT BITS ID" per image
#   ico FILE       an .ico file: "image WIDTH HEIGHT BITS OFFSET LENGTH" per image
use strict;
use warnings;
use Encode qw(decode encode);

my ($kind, $path) = @ARGV;
open(my $fh, '<:raw', $path) or die "cannot read $path\n";
my $data = do { local $/; <$fh> };
binmode(STDOUT, ':raw');

sub utf16z {  # a NUL-terminated UTF-16LE string at $at: (text as UTF-8, bytes used)
  my ($at) = @_;
  my $end = $at;
  $end += 2 while $end + 1 < length($data) && substr($data, $end, 2) ne "\0\0";
  return (encode('UTF-8', decode('UTF-16LE', substr($data, $at, $end - $at))), $end + 2 - $at);
}
sub align4 { return ($_[0] + 3) & ~3; }

# One node of the version tree: header, key, value, then children up to wLength.
sub version_node {
  my ($at, @path) = @_;
  my ($length, $value_length, $type) = unpack('v3', substr($data, $at, 6));
  my ($key, $used) = utf16z($at + 6);
  my $value_at = align4($at + 6 + $used);
  my $value_bytes = $type == 1 ? 2 * $value_length : $value_length;
  if (!@path && $value_length) {
    my ($signature, undef, $fms, $fls, $pms, $pls) = unpack('V6', substr($data, $value_at, 24));
    die "not a version resource\n" unless $signature == 0xFEEF04BD;
    printf "fixed FileVersion %d.%d.%d.%d\n", $fms >> 16, $fms & 0xFFFF, $fls >> 16, $fls & 0xFFFF;
    printf "fixed ProductVersion %d.%d.%d.%d\n", $pms >> 16, $pms & 0xFFFF, $pls >> 16, $pls & 0xFFFF;
  } elsif (@path == 3 && $path[1] eq 'StringFileInfo') {
    my ($text) = $value_length ? utf16z($value_at) : ('');
    print "string $path[2] $key $text\n";
  } elsif (@path == 2 && $path[1] eq 'VarFileInfo' && $key eq 'Translation') {
    my @words = unpack('v*', substr($data, $value_at, $value_bytes));
    printf "translation %04x %04x\n", $words[$_], $words[$_ + 1] for grep { $_ % 2 == 0 } 0 .. $#words;
  }
  my $child = align4($value_at + $value_bytes);
  while ($child < $at + $length) {
    my ($child_length) = unpack('v', substr($data, $child, 2));
    last unless $child_length;
    version_node($child, @path, $key);
    $child = align4($child + $child_length);
  }
}

if ($kind eq 'version') {
  version_node(0);
} elsif ($kind eq 'group' || $kind eq 'ico') {
  my ($reserved, $type, $count) = unpack('v3', $data);
  die "not an icon directory\n" unless $reserved == 0 && $type == 1;
  my $entry_size = $kind eq 'group' ? 14 : 16;
  for my $i (0 .. $count - 1) {
    my $entry = substr($data, 6 + $i * $entry_size, $entry_size);
    my ($w, $h, undef, undef, undef, $bits, $bytes) = unpack('C4 v2 V', $entry);
    ($w, $h) = map { $_ || 256 } ($w, $h);
    if ($kind eq 'group') {
      printf "icon %d %d %d %d\n", $w, $h, $bits, unpack('v', substr($entry, 12, 2));
    } else {
      printf "image %d %d %d %d %d\n", $w, $h, $bits, unpack('V', substr($entry, 12, 4)), $bytes;
    }
  }
} else {
  die "usage: resource_dump.pl version|group|ico FILE\n";
}
