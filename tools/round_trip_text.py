# What tools/programs_round_trip.sh does to an OBJ file's text around a
# modelling program that cannot be scripted to do it itself:
#   python3 round_trip_text.py move IN.obj OUT.obj OBJECT
#       OUT.obj: IN.obj (our export) with the first vertex of OBJECT moved
#       by +0.5 along X, the edit made before the program reads it;
#   python3 round_trip_text.py names ORIGINAL.obj FILE.obj
#       each "o"/"g" name of FILE.obj that is the first word of a name of
#       ORIGINAL.obj given that whole name again, in place, as a modder
#       renames the group when the swap refuses the name (mm3d writes a
#       group's name as it holds it).
import sys


def lines_of(path):
    return open(path, "rb").read().split(b"\n")


def move(src, dst, name):
    lines = lines_of(src)
    inside = done = False
    for i, line in enumerate(lines):
        if line.startswith(b"o "):
            inside = line[2:].rstrip(b"\r").decode("utf-8") == name
        elif inside and not done and line.startswith(b"v "):
            x, y, z = line.split()[1:4]
            lines[i] = b"v %s %s %s\r" % (repr(float(x) + 0.5).encode(), y, z)
            done = True
    assert done, "no object " + name
    open(dst, "wb").write(b"\n".join(lines))


def names(original, path):
    whole = {}
    for line in lines_of(original):
        if line.startswith(b"o ") and b" " in line[2:].rstrip(b"\r"):
            name = line[2:].rstrip(b"\r")
            whole[name.split(b" ")[0]] = name
    lines = lines_of(path)
    for i, line in enumerate(lines):
        cr = line.endswith(b"\r")
        kind, _, name = line.rstrip(b"\r").partition(b" ")
        if kind in (b"o", b"g") and name in whole:
            lines[i] = kind + b" " + whole[name] + (b"\r" if cr else b"")
    open(path, "wb").write(b"\n".join(lines))


if sys.argv[1] == "move":
    move(*sys.argv[2:5])
else:
    names(*sys.argv[2:4])
