#!/usr/bin/env bash
# The mesh-by-mesh round trip through modelling programs other than Blender
# (tools/blender_round_trip.sh): our `export --objects --utf8-names` of the
# sample, the three-mesh archive (with --correct) and the game-like one,
# read and written again by each program, put back with `swap --by-name`.
# Needs Debian's python3-open3d, mm3d, wings3d and xvfb, and node with npm
# (three.js is installed into a temporary folder); ./test.sh needs none of
# them, it only reads the files made here.
#
#   tools/programs_round_trip.sh          the files of tests/data/obj/PROGRAM_round_trip/
#   tools/programs_round_trip.sh measure  every option set of each program on the three
#                                         archives, untouched and with one mesh edited: what
#                                         swap --by-name --dry-run rebuilds, or its refusal
#                                         (BEFORE=path/to/meshtool counts with that build too)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target meshtool make_sample -j2 >/dev/null
tools=$PWD/tools meshtool=$PWD/build/meshtool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
WINGS=$(ls -d /usr/lib/erlang/lib/wings-* 2>/dev/null | tail -1)

cp samples/sample.dat "$work/sample.dat"
build/make_sample --three-meshes "$work/three_meshes.dat"
build/make_sample --game-like "$work/game_like.dat"
"$meshtool" export "$work/sample.dat" "$work/sample.obj" --objects --utf8-names 2>/dev/null
"$meshtool" export "$work/three_meshes.dat" "$work/three_meshes.obj" --objects --utf8-names --correct 2>/dev/null
"$meshtool" export "$work/game_like.dat" "$work/game_like.obj" --objects --utf8-names 2>/dev/null
(cd "$work" && npm install --silent --no-save three >/dev/null 2>&1 && cp "$tools/threejs_round_trip.mjs" .) ||
  echo "three.js could not be installed with npm: left out" >&2
(cd "$work" && erlc "$tools/wings_round_trip.erl") || echo "erlc failed: Wings 3D left out" >&2

# round_trip PROGRAM SET IN.obj OUT.obj [OBJECT]: PROGRAM reads IN.obj and
# writes OUT.obj with the option set SET, OBJECT edited (in the program
# where it can be scripted to, else in the file before it reads it).
round_trip() {
  local program=$1 set=$2 in=$3 out edit=${5:-} d
  out=$(realpath -m "$4")
  d=$(mktemp -d "$work/run.XXXXXX")
  # Each program's standard input is closed: the list of files below is read from it.
  case $program in
    threejs) node "$work/threejs_round_trip.mjs" "$in" "$out" "$set" $edit </dev/null ;;
    open3d) /usr/bin/python3 "$tools/open3d_round_trip.py" "$in" "$d/out.obj" "$set" $edit </dev/null >/dev/null 2>&1 &&
      mv "$d/out.obj" "$out" ;;
    mm3d | wings)
      if [ -n "$edit" ]; then python3 "$tools/round_trip_text.py" move "$in" "$d/m.obj" "$edit"; else cp "$in" "$d/m.obj"; fi
      if [ "$program" = mm3d ]; then
        # mm3d's --convert saves with its OBJ exporter's default options.
        (cd "$d" && xvfb-run -a mm3d --convert obj m.obj </dev/null >/dev/null 2>&1)
        [ "${set#*renamed}" = "$set" ] || python3 "$tools/round_trip_text.py" names "$in" "$d/m.obj"
        mv "$d/m.obj" "$out"
      else
        (cd "$d" && xvfb-run -a erl -noshell -pa "$WINGS/ebin" -pa "$WINGS/plugins/import_export" -pa "$work" \
          -run wings_round_trip main "$d/m.obj" "$out" "$set" </dev/null >/dev/null 2>&1)
      fi ;;
  esac
  rm -rf "$d" "${out%.obj}.mtl"
}

# The meshes swap --by-name would rebuild of those listed, with why, or its refusal.
judge() {
  local tool=$1 archive=$2 obj=$3 correct=() summary
  [ "$archive" = three_meshes ] && correct=(--correct)
  local dry=(--dry-run) out=$work/out.dat
  "$tool" help swap 2>&1 | grep -- --dry-run >/dev/null || dry=()  # an old build writes out.dat
  if ! summary=$("$tool" swap "$work/$archive.dat" "$obj" "$out" --by-name "${correct[@]}" "${dry[@]}" 2>&1); then
    printf 'refused: %s' "$(head -1 <<<"$summary" | sed 's/^meshtool: //')"
    return
  fi
  printf '%s of %s rebuilt' "$(grep '^mesh ' <<<"$summary" | grep -vc unchanged)" "$(grep -c '^mesh ' <<<"$summary")"
  grep '^mesh ' <<<"$summary" | grep -v unchanged | sed -n "s/^mesh [0-9]* \(.*\): .*(rebuilt: \(.*\))$/; \1: \2/p" | tr -d '\n' || true
}

if [ "${1:-}" = measure ]; then
  declare -A sets=(
    [threejs]="default merged"
    [open3d]="default post no-normals no-uvs"
    [mm3d]="default renamed"
    [wings]="default renamed renamed+triangulate renamed+quadrangulate renamed+no-normals renamed+no-matgroups renamed+swapyz renamed+no-uvs"
  )
  declare -A edited=([sample]=wing [three_meshes]=机身 [game_like]=机身)
  for program in threejs open3d mm3d wings; do
    for set in ${sets[$program]}; do
      for archive in sample three_meshes game_like; do
        for edit in "" "${edited[$archive]}"; do
          obj=$work/$program-$set-$archive${edit:+-edited}.obj
          round_trip "$program" "$set" "$work/$archive.obj" "$obj" $edit || { echo "$program $set $archive: failed"; continue; }
          what=untouched
          [ -z "$edit" ] || what="edited $edit"
          line="$program	$set	$archive	$what	$(judge "$meshtool" "$archive" "$obj")"
          [ -n "${BEFORE:-}" ] && line+="	before: $(judge "$BEFORE" "$archive" "$obj")"
          echo "$line"
        done
      done
    done
  done
  exit 0
fi

# The files of the test folders: PROGRAM SET ARCHIVE [OBJECT].
while read -r program set archive edit; do
  out=tests/data/obj/${program}_round_trip
  mkdir -p "$out"
  round_trip "$program" "$set" "$work/$archive.obj" "$out/$archive-$set${edit:+-edited}.obj" $edit
  echo "wrote $out/$archive-$set${edit:+-edited}.obj"
done <<'LIST'
threejs default three_meshes
threejs default three_meshes 机身
open3d default sample
mm3d default sample
mm3d default sample wing
mm3d default three_meshes
wings default sample
wings default three_meshes
wings renamed sample
wings renamed three_meshes
wings renamed three_meshes 机身
LIST
