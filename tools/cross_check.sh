#!/usr/bin/env bash
# Runs meshtool built for Linux and meshtool.exe under wine on the same
# cases and compares, byte for byte, what each writes: standard output,
# standard error, exit status and every file in the folder it ran in.
#   tools/cross_check.sh LINUX_BUILD WINDOWS_BUILD
# LINUX_BUILD holds meshtool and make_sample, WINDOWS_BUILD meshtool.exe and
# its wine prefix (wine/). Both run in the same folder with the same relative
# paths, so the messages that echo a path read the same. Prints the number
# of cases; exits 1 when any differs.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
linux_build=$(realpath "$1")
windows_build=$(realpath "$2")
work=$windows_build/cross-check
rm -rf "$work"
mkdir -p "$work/inputs"

# ---- inputs: the sample, generated archives, broken ones, real OBJ files ----
inputs=$work/inputs
cp "$repo/samples/sample.dat" "$inputs/sample.dat"
cp "$repo/tests/data/obj/blender_round_trip/game_like.dat" "$inputs/game_like.dat"
cp "$repo/tests/data/obj/blender_round_trip/three_meshes.dat" "$inputs/three_meshes.dat"
mkdir -p "$inputs/seeds"
"$linux_build/make_sample" --fuzz-seeds "$inputs/seeds"
for size in 0 11 100 700 1000 2300 3000; do
  head -c "$size" "$repo/samples/sample.dat" >"$inputs/cut_$size.dat"
done
mkdir -p "$work/obj" "$inputs/模型" "$inputs/folder.dat"
for obj in "$repo"/tests/data/obj/*/*.obj; do
  cp "$obj" "$work/obj/$(basename "$(dirname "$obj")")_$(basename "$obj")"
done
printf 'v 1 2 3\r\nv 1,5 0 0\r\n' >"$work/obj/bad_number.obj"
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 4/1\n' >"$work/obj/bad_index.obj"
# Refusals with their advice, a summary of what changed, a file without faces.
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$work/obj/no_uv.obj"
printf 'v 1e39 0 0\n' >"$work/obj/overflow.obj"
printf 'v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nvt 0 0\ns 300\nf 2/1 3/1 4/1 5/1 6/1 1/1\nl 1 2\n' \
  >"$work/obj/concave.obj"
printf '# nothing\n' >"$work/obj/empty.obj"
cp "$inputs/sample.dat" "$inputs/模型/炮塔.dat"
cp "$repo/tests/data/obj/dialect/wing.obj" "$inputs/模型/机翼.obj"
mkdir -p "$inputs/gltf"
cp "$repo"/tests/data/gltf/*.glb "$inputs/gltf/"
cp "$repo/tests/data/gltf/game_like-edited.glb" "$inputs/模型/机身.glb"
printf 'old' >"$inputs/existing.obj"
printf 'old' >"$inputs/folder.dat/sample.dat.obj"
ln -s .. "$inputs/模型/up"

# ---- the cases: meshtool's arguments, run in a copy of inputs/ -------------
cases=()
add() {
  local IFS=$'\x1f'
  cases+=("$*")
}

add
add --help
add --version
add -h
add -V
add frobnicate
add help
add help swap
add help frobnicate
add swap -h
add chunks sample.dat extra
mapfile -t generated < <(cd "$inputs" && ls seeds/*.dat cut_*.dat)
for archive in sample.dat "${generated[@]}" 模型/炮塔.dat; do
  add chunks "$archive"
  add meshes "$archive"
  add placements "$archive"
  add inspect "$archive" 0
  add export "$archive" out.obj
  add export "$archive" - --correct
  add render "$archive" out.png --all --size 96x64
done
for command in chunks meshes placements; do
  add "$command" absent.dat
  add "$command" folder.dat
  add "$command"
done
add inspect sample.dat 3
add inspect sample.dat 4
add inspect sample.dat -1
add inspect sample.dat first
add export sample.dat existing.obj
add export seeds/fragment.dat existing.obj
add export sample.dat no_folder/out.obj
add export sample.dat folder.dat
add export sample.dat out.obj --fix
add export absent.dat out.obj
add export sample.dat 模型/导出.obj
add export 模型/缺少.dat out.obj
wing=(0 0 1.5 0 0 0 1 0 0 0 0 5 0 1 0)
add place sample.dat 1 "${wing[@]}"
add place 模型/炮塔.dat 2 "${wing[@]}"
add place sample.dat 4 "${wing[@]}"
add place sample.dat x "${wing[@]}"
add place sample.dat 1 0 0 1,5 0 0 0 1 0 0 0 0 5 0 1 0
add place sample.dat 1 0 0 1e39 0 0 0 1 0 0 0 0 5 0 1 0
add place sample.dat 1 "${wing[@]:1}"
add place absent.dat 0 "${wing[@]}"
mapfile -t objs < <(cd "$work/obj" && ls)
for obj in "${objs[@]}"; do
  add swap sample.dat "obj/$obj" out.dat
done
add swap seeds/one_mesh_tmap.dat obj/dialect_wing.obj out.dat
add swap seeds/fragment.dat obj/dialect_wing.obj out.dat
add swap cut_2300.dat obj/dialect_wing.obj out.dat
add swap sample.dat obj/dialect_wing.obj sample.dat
add swap sample.dat obj/dialect_wing.obj ./sample.dat
add swap sample.dat obj/dialect_wing.obj existing.obj
add swap sample.dat obj/dialect_wing.obj folder.dat
add swap sample.dat obj/absent.obj out.dat
add swap absent.dat obj/dialect_wing.obj out.dat
add swap 模型/炮塔.dat 模型/机翼.obj 模型/新.dat
add swap sample.dat obj/dialect_wing.obj
add export sample.dat - --objects --utf8-names
add export 模型/炮塔.dat out.obj --objects --correct
add export game_like.dat - --jobs 1
add export game_like.dat out.obj --correct --jobs 3
add export sample.dat out.obj --jobs 0
add swap sample.dat obj/blender_round_trip_sample-default.obj out.dat --by-name
add swap sample.dat obj/blender_round_trip_sample-object-groups.obj out.dat --by-name
add swap game_like.dat obj/blender_round_trip_game_like-default.obj out.dat --by-name
add swap game_like.dat obj/blender_round_trip_game_like-legacy-smooth-bitflags.obj out.dat --by-name --dry-run
# Other programs' files: Wings 3D's normals passed over, names refused for what the program did.
add swap sample.dat obj/wings_round_trip_sample-renamed.obj out.dat --by-name
add swap three_meshes.dat obj/wings_round_trip_three_meshes-renamed-edited.obj out.dat --by-name --correct
add swap three_meshes.dat obj/wings_round_trip_three_meshes-default.obj out.dat --by-name --correct
add swap sample.dat obj/open3d_round_trip_sample-default.obj out.dat --by-name
add swap sample.dat obj/mm3d_round_trip_sample-default-edited.obj out.dat --by-name --dry-run
add swap sample.dat obj/dialect_three_meshes.obj out.dat --mesh 1
add swap sample.dat obj/dialect_three_meshes.obj out.dat --by-name --correct
add swap sample.dat obj/dialect_wing.obj out.dat --mesh 2 --correct
add swap sample.dat obj/dialect_wing.obj out.dat --mesh 9
add swap sample.dat obj/dialect_wing.obj out.dat --correct
# glTF: the export in both containers, and meshes put back from Blender's files.
add export sample.dat out.glb
add export game_like.dat out.gltf
add export 模型/炮塔.dat 模型/导出.gltf
add export sample.dat out.model --format glb
add export sample.dat out.glb --format obj
add export sample.dat out.glb --format fbx
add export sample.dat out.glb --correct
add export sample.dat - --format glb
add export sample.dat existing.obj --format gltf
for edit in untouched vertex-moved object-moved edited duplicated renamed; do
  add swap sample.dat "gltf/sample-$edit.glb" out.dat --by-name --placements
  add swap game_like.dat "gltf/game_like-$edit.glb" out.dat --by-name
done
add swap game_like.dat 模型/机身.glb 模型/新.dat --by-name --placements --dry-run
add swap game_like.dat 模型/机身.glb 模型/新.dat --by-name --placements
add swap sample.dat gltf/sample-edited.glb out.dat --mesh 1
add swap sample.dat gltf/sample-edited.glb out.dat
add swap sample.dat gltf/sample-edited.glb out.dat --by-name --correct
add swap sample.dat gltf/sample-edited.glb gltf/sample-edited.glb --by-name
add swap sample.dat obj/dialect_wing.obj out.dat --mesh 1 --placements
# Pictures: the same bytes on both systems.
add render sample.dat out.png
add render sample.dat - --all --wire
add render sample.dat out.png --sheet --size 120x90
add render 模型/炮塔.dat 模型/图.png --mesh 2 --ortho --yaw -30 --pitch 45
add render sample.dat out.png --mesh 9
add render sample.dat sample.dat
add render sample.dat out.png --size 9x9x9
# Batches: a whole tree (archives, other files, a Chinese name, a link back
# up the tree), archives named, outputs already there, pictures.
add export . -o batch --recursive --jobs 3
add export 模型
add export sample.dat game_like.dat three_meshes.dat -o batch --correct --objects
add export sample.dat 模型/炮塔.dat -o folder.dat
add export seeds cut_3000.dat absent.dat -o batch --jobs 2
add export . -o batch --recursive --format glb
add export 模型 --format gltf
add render 模型 seeds -o pictures --sheet --size 48x32 --recursive
add render 模型 --all
# Paths alone, as Explorer starts meshtool.exe with the files dropped on it.
add sample.dat 模型 folder.dat

# Standard output that the shell points at a file: onto the archive itself
# (`1<>`, `>>`, which must be refused, the archive left as it was) or onto
# another file (written into).
add --stdout-onto sample.dat export sample.dat -
add --stdout-appended sample.dat export sample.dat -
add --stdout-onto sample.dat swap sample.dat obj/dialect_wing.obj -
add --stdout-appended sample.dat swap sample.dat obj/dialect_wing.obj -
add --stdout-onto sample.dat render sample.dat -
add --stdout-onto existing.obj export sample.dat -

# ---- run and compare ------------------------------------------------------------
export WINEPREFIX=$windows_build/wine WINEDEBUG=-all
# run DIR SIDE [--stdout-onto|--stdout-appended FILE] ARGS...: one run in
# DIR/run, a fresh copy of the inputs, with standard output in DIR/SIDE.out
# or opened by the shell onto FILE of the run (1<> or >>).
run() {
  local dir=$1 side=$2 onto='' append=''
  shift 2
  case "${1-}" in
    --stdout-onto) onto=$2 && shift 2 ;;
    --stdout-appended) onto=$2 append=1 && shift 2 ;;
  esac
  rm -rf "$dir/run"
  cp -a "$inputs" "$dir/run"
  # The OBJ files are only read: hard links instead of copies, for speed (a
  # run that changed one would show in the comparison of its files).
  cp -al "$work/obj" "$dir/run/obj"
  local status=0 program=("$linux_build/meshtool")
  [ "$side" = linux ] || program=("$repo/tools/wine_run.sh" "$WINEPREFIX" "$windows_build/meshtool.exe")
  : >"$dir/$side.out"
  (
    cd "$dir/run"
    if [ -z "$onto" ]; then exec >"$dir/$side.out"; elif [ -n "$append" ]; then exec >>"$onto"; else exec 1<>"$onto"; fi
    "${program[@]}" "$@" 2>"$dir/$side.err" </dev/null
  ) || status=$?
  echo "$status" >"$dir/$side.status"
  rm -rf "$dir/$side.files"
  mv "$dir/run" "$dir/$side.files"
}

# Worker WORKER of WORKERS takes every WORKERS-th case, in a folder of its own;
# writes the number of differences it found to that folder's "failed".
check_cases() {
  local worker=$1 workers=$2 failed=0 i part args
  local dir=$work/worker$worker
  mkdir -p "$dir"
  for ((i = worker; i < ${#cases[@]}; i += workers)); do
    IFS=$'\x1f' read -r -a args <<<"${cases[i]}" || args=()
    run "$dir" linux "${args[@]}"
    run "$dir" windows "${args[@]}"
    for part in status out err; do
      if ! cmp -s "$dir/linux.$part" "$dir/windows.$part"; then
        echo "cross-check: meshtool ${args[*]}: standard $part differs" >&2
        diff <(cat -A "$dir/linux.$part") <(cat -A "$dir/windows.$part") | head -n 6 >&2 || true
        failed=$((failed + 1))
      fi
    done
    if ! diff -r --no-dereference "$dir/linux.files" "$dir/windows.files" >"$dir/files.diff" 2>&1; then
      echo "cross-check: meshtool ${args[*]}: the files differ" >&2
      head -n 6 "$dir/files.diff" >&2
      failed=$((failed + 1))
    fi
  done
  echo "$failed" >"$dir/failed"
}

workers=$(nproc)
for ((w = 0; w < workers; w++)); do
  check_cases "$w" "$workers" &
done
wait
failed=0
for ((w = 0; w < workers; w++)); do
  failed=$((failed + $(cat "$work/worker$w/failed")))
done
echo "cross-check: ${#cases[@]} cases, meshtool and meshtool.exe under wine, $failed differences"
[ "$failed" -eq 0 ]
