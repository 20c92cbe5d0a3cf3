#!/usr/bin/env bash
# Builds the seed folders of the fuzz targets:
#
#   fuzz/make_seeds.sh OUT [PRASK]
#
# writes OUT/<target>/ for every target (emptied first) from the examples,
# the tests' golden files, a few small texts written below and, when it is
# there, the shared corpus of real INI and GRP files (../shared/corpus
# beside the repository). With PRASK, the path of a built prask, the GRP
# files are also decompiled into GRI seeds, and the GRI texts below are
# compiled into GRP seeds that hold the tags no real file has. The layouts
# of the inputs are described at the top of each fuzz/<target>.cc.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 OUT [PRASK]" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
prask=${2:-}
if [ -n "$prask" ]; then prask=$(cd "$(dirname "$prask")" && pwd)/$(basename "$prask"); fi
corpus="$repo/../shared/corpus"

targets=(ini_edit_fuzz grp_decompile_fuzz gri_compile_fuzz icm_fuzz gri_roundtrip_fuzz gri_over_grp_fuzz)
for t in "${targets[@]}"; do
  rm -rf "${out:?}/$t"
  mkdir -p "$out/$t"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- small texts -----------------------------------------------------------

# Every command character, ? in front, every condition form.
cat > "$work/all.cmd" <<'EOF'
; every command once
+[windows]Beep=no
?+[windows]Beep=yes
&[mci extensions]mid=Sequencer
*[mci extensions]MID=Sequencer
![Write]File=C:\DOCS\A.WRI
~[Write]File=C:\OLD\B.WRI
-[Old Game]
-[Extensions]rec
-[windows]NullPort=none
_[Extensions]trm=terminal.exe ^.trm
#[windows]load=
#[Sounds]
@[windows]run
@[Commented]
>[windows]Programs= cmd
/[Network]Servers=FS0,
<[windows]Documents=doc
r[ports]9600=19200
R[]COM1=COM2
S[windows]device=PRINTER
+[New Section]Key=%USER%
IF ENV USER = FUZZ
+[intl]sCountry=Germany
ELSE
+[intl]sCountry=United States
ENDIF
IF MEMBER OF EVERYONE
+[net]everyone=1
ENDIF
IF EXIST FILE WIN.INI
+[files]win=1
ENDIF
IF NEXIST ENV NOPE
+[env]nope=1
ENDIF
IF VIDEO
IFMEMBER ADMINS +[net]admin=1
IFNMEMBER STAFF +[net]staff=0
IFENV USER fuzz +[env]user=1
IFNENV USER other +[env]other=0
IFEXISTENV EMPTY +[env]empty=1
IFNEXISTENV MISSING +[env]missing=1
IFEXISTFILE EDIT.CMD -[Extensions]txt
IFNEXISTFILE NOTHERE.TXT +[files]nothere=1
EOF

cat > "$work/small.ini" <<'EOF'
key before=section
[windows]
load=
run= a.exe b.exe
Beep=yes
NullPort=None
Documents=doc txt
Programs=com exe bat pif
device=HP LaserJet,HPPCL,LPT1:

[Extensions]
rec=recorder.exe ^.rec
trm=terminal.exe ^.trm
txt=notepad.exe ^.txt
;[Commented]
;old=1
[Write]
File1=C:\OLD\B.WRI
File3=C:\X.WRI
[ports]
COM1:=9600,n,8,1,x
[Old Game]
score=12
;
[Sounds]
EOF

# GRI texts: with and without /s, tags, odd keys and values.
cat > "$work/plain.gri" <<'EOF'
;
; a group
;
[Group Info]
Display=SW_SHOWMINIMIZED
UpperLeftX=10
UpperLeftY=-20
PosX=21
PosY=14
PRGName=Fuzz Group

[Notepad]
Command=NOTEPAD.EXE README.TXT
EXEDir=C:\WINDOWS\
IconFile=C:\WINDOWS\NOTEPAD.EXE
IconPosX=8
IconPosY=-5
IconNr=1
Path=C:\DOCS\
ShortCut=1604
Minimized=1

[Calc]
Command=CALC.EXE
IconPosX=abc

[Clock]
Command=C:CLOCK.EXE
Minimized=yes
EOF

cat > "$work/swap.gri" <<'EOF'
[group info]
display=sw_showmaximized
LowerRightX=500
PRGName=Swapped

[C:\WINDOWS\NOTEPAD.EXE README.TXT]
IconTitle=Notepad
IconNr=2
ShortCut=65535
Path=C:\

[A.B.EXE]
IconTitle=Two dots
Command=X.EXE
EOF

cat > "$work/odd.gri" <<'EOF'
stray=before any section
[Group Info]
Display=SW_BOGUS
Bogus=1
PosX=+12junk
  [not a section]
[]
Command=
[x] 
Unknown=1
IconTitle=title without /s
EOF

# ICM batches.
cat > "$work/run.icm" <<'EOF'
; a batch over every mode
# remark
/v9 %INI% %CMD%
/b /n NEW.INI %CMD%
/d %GRP% OUT.GRI
/c OUT.GRP %GRI%
/s /d %GRP% SWAP.GRI
/g %GRP% %CMD%
/c %ICM%
/? A.INI A.CMD
/x /v7 /vq A.INI
IF MEMBER OF ADMINS
A.INI A.CMD
ELSE
/c B.ICM
ENDIF
IF EXIST FILE a.ini
/b A.INI A.CMD
ENDIF
IFEXISTFILE A.GRP /g A.GRP A.CMD
IFNMEMBER STAFF /d A.GRP B.GRI
IFENV USER fuzz /c RUN.ICM
ELSE
A.INI A.CMD
ENDIF
one two three
EOF

cat > "$work/b.icm" <<'EOF'
IF ENV USER = FUZZ
/c B.ICM
ENDIF
IFEXISTENV TEMP /g A.GRP A.CMD
/l=x.log /! A.INI A.CMD
EOF

# --- helpers ---------------------------------------------------------------

n=0
# seed TARGET FLAGBYTE(octal escape or "") PART...: the flag byte, then the
# parts joined by 0x00 bytes.
seed() {
  local target=$1 flags=$2 first=1
  shift 2
  n=$((n + 1))
  {
    if [ -n "$flags" ]; then printf "$flags"; fi
    for part in "$@"; do
      if [ $first -eq 0 ]; then printf '\0'; fi
      first=0
      cat "$part"
    done
  } > "$out/$target/seed-$n"
}

inis=("$work/small.ini" "$repo/examples/WIN.INI")
for f in "$repo"/tests/golden/*.INI; do [ -f "$f" ] && inis+=("$f"); done
if [ -d "$corpus/ini" ]; then
  for f in "$corpus"/ini/*; do [ -f "$f" ] && inis+=("$f"); done
else
  echo "make_seeds: no corpus at $corpus, skipped" >&2
fi
cmds=("$work/all.cmd")
for f in "$repo"/examples/*.CMD; do [ -f "$f" ] && cmds+=("$f"); done
gris=("$work/plain.gri" "$work/swap.gri" "$work/odd.gri")
grps=()
if [ -d "$corpus/grp" ]; then
  for f in "$corpus"/grp/*.GRP; do [ -f "$f" ] && grps+=("$f"); done
fi

# Decompiled and compiled groups, with the built prask.
if [ -n "$prask" ]; then
  for f in "${grps[@]}"; do
    b=$(basename "$f" .GRP)
    (cd "$work" && "$prask" /! /d "$f" "$b.gri" >/dev/null 2>&1 && "$prask" /! /s /d "$f" "$b.s.gri" >/dev/null 2>&1) || true
    [ -s "$work/$b.gri" ] && gris+=("$work/$b.gri")
    [ -s "$work/$b.s.gri" ] && gris+=("$work/$b.s.gri")
  done
  for g in plain swap; do
    opts=/!
    [ $g = swap ] && opts="/! /s"
    # shellcheck disable=SC2086
    (cd "$work" && "$prask" $opts /c "$g.grp" "$g.gri" >/dev/null 2>&1) || true
    [ -s "$work/$g.grp" ] && grps+=("$work/$g.grp")
  done
fi

# --- the seed folders ------------------------------------------------------

# INI edit: options byte (bit 0 /n, bit 1 /b, bit 2 old backup, bit 3 no
# INI file, bits 4-7 verbosity), CMD file, 0x00, INI file.
for ini in "${inis[@]}"; do
  seed ini_edit_fuzz '\222' "$work/all.cmd" "$ini"
done
i=0
for cmd in "${cmds[@]}"; do
  for flags in '\000' '\226' '\223' '\230' '\231' '\121'; do
    seed ini_edit_fuzz "$flags" "$cmd" "${inis[$((i % ${#inis[@]}))]}"
    i=$((i + 1))
  done
done

for f in "${grps[@]}"; do seed grp_decompile_fuzz '' "$f"; done

# GRI over GRP: a GRI text, 0x00, the group file it replaces; an odd length
# compiles with /s. Each real group under its own text, both ways of naming
# the sections (a line end more where the length would pick the other way).
# seed_over GRI GRP SWAP
seed_over() {
  local gri=$1 grp=$2 swap=$3 padded="$work/over.gri"
  cp "$gri" "$padded"
  if [ $(( ($(wc -c < "$gri") + 1 + $(wc -c < "$grp")) % 2 )) -ne "$swap" ]; then printf '\n' >> "$padded"; fi
  seed gri_over_grp_fuzz '' "$padded" "$grp"
}
if [ -n "$prask" ]; then
  for f in "$corpus"/grp/*.GRP; do
    [ -f "$f" ] || continue
    b=$(basename "$f" .GRP)
    [ -s "$work/$b.gri" ] && seed_over "$work/$b.gri" "$f" 0
    [ -s "$work/$b.s.gri" ] && seed_over "$work/$b.s.gri" "$f" 1
  done
fi
for f in "${grps[@]:0:3}"; do seed_over "$work/plain.gri" "$f" 0; done
for f in "${gris[@]}"; do
  seed gri_compile_fuzz '' "$f"
  seed gri_roundtrip_fuzz '' "$f"
done

# ICM: options byte (bit 0 /b, bit 1 /n, bit 2 /g, bit 3 TEMP, bit 4 no
# login user, bits 5-7 verbosity), then RUN.ICM, B.ICM, A.CMD,
# A.INI, A.GRI, A.GRP separated by 0x00.
grp=${grps[0]:-/dev/null}
for flags in '\140' '\151' '\343' '\154' '\160'; do
  seed icm_fuzz "$flags" "$work/run.icm" "$work/b.icm" "$work/all.cmd" "$work/small.ini" "$work/plain.gri" "$grp"
done
seed icm_fuzz '\140' "$repo/examples/SETUP.ICM" "$work/b.icm" "$repo/examples/USER.CMD" "$repo/examples/WIN.INI" \
  "$work/swap.gri" "$grp"

for t in "${targets[@]}"; do
  echo "make_seeds: $t: $(find "$out/$t" -type f | wc -l) seeds"
done
