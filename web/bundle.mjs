// Writes the page into a folder of its own (the build's web/): index.html,
// page.js, and morvek-page.js, the package's core with both WebAssembly
// modules inline, so that the page works from a local folder (file:// fetches
// nothing) as from any static host.
//   node web/bundle.mjs CORE.js MORVEK.wasm MORVEK-SCALAR.wasm OUT-DIR
import { readFileSync, writeFileSync, mkdirSync, copyFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [core, simd, scalar, out] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const body = readFileSync(core, "utf8").replace(/^export /gm, "");
const base64 = (f) => readFileSync(f).toString("base64");
const script = `// Made by web/bundle.mjs from js/core.js and the package's two modules.
"use strict";
const morvekReady = (async () => {
${body}
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const simd = hasSimd();
  const module = fromBase64(simd ? "${base64(simd)}" : "${base64(scalar)}");
  const { instance } = await WebAssembly.instantiate(module, {});
  return bind(instance.exports, simd ? "simd128" : "scalar");
})();
`;
mkdirSync(out, { recursive: true });
writeFileSync(join(out, "morvek-page.js"), script);
for (const f of ["index.html", "page.js"]) copyFileSync(join(here, f), join(out, f));
