// three.js's OBJLoader.parse and OBJExporter.parse, for
// tools/programs_round_trip.sh (with `three` installed beside it):
//   node threejs_round_trip.mjs IN.obj OUT.obj SET [OBJECT]
// SET: default, or merged (each mesh's vertices welded with
// BufferGeometryUtils.mergeVertices, so that the exporter writes them
// shared). OBJECT: every corner at its mesh's first vertex moved by +0.5
// along X.
import fs from 'fs';
import { OBJLoader } from 'three/addons/loaders/OBJLoader.js';
import { OBJExporter } from 'three/addons/exporters/OBJExporter.js';
import { mergeVertices } from 'three/addons/utils/BufferGeometryUtils.js';

const [inPath, outPath, set, edit] = process.argv.slice(2);
const group = new OBJLoader().parse(fs.readFileSync(inPath, 'utf8'));
group.traverse((o) => {
  if (!o.isMesh) return;
  if (edit && o.name === edit) {
    const p = o.geometry.attributes.position;
    const x = p.getX(0), y = p.getY(0), z = p.getZ(0);
    for (let i = 0; i < p.count; i++)
      if (p.getX(i) === x && p.getY(i) === y && p.getZ(i) === z) p.setX(i, x + 0.5);
  }
  if (set === 'merged') o.geometry = mergeVertices(o.geometry);
});
fs.writeFileSync(outPath, new OBJExporter().parse(group));
