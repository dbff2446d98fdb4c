// The npm package against its peers on the same text: the Japanese man
// pages (manpages-ja) in UTF-8 with CR LF line ends, as strings. MB/s of
// whole text and of a call per line, and strings per second on 10^5 short
// lines, for morvek's romanize, hepburn's fromKana and wanakana's toRomaji
// (the package's development dependencies: npm ci in js/ first); the inputs
// that each cannot take; and the size of the package's modules.
//
//   node bench/js_bench.mjs [MB]       (default 8; ROUNDS=5 rounds)
//
// The package comes from MORVEK_PACKAGE, by default the wasm build's staged
// one (cmake --workflow --preset wasm). The peers take turns with morvek in
// each round; the figures are the medians of the rounds.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { gzipSync, gunzipSync } from "node:zlib";

const megabytes = Number(process.argv[2] ?? 8);
const rounds = Number(process.env.ROUNDS ?? 5);
const root = new URL("../", import.meta.url);
const packageDir = process.env.MORVEK_PACKAGE ?? new URL("build-wasm/js/package", root).pathname;
const morvek = await import(pathToFileURL(join(packageDir, "index.js")).href);
const require = createRequire(new URL("js/package.json", root));
const { fromKana } = require("hepburn");
const { toRomaji } = require("wanakana");

// The pages, in name order, until the size asked for.
function pages(limit) {
  const parts = [];
  let size = 0;
  const walk = (dir) => {
    for (const e of readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      if (size >= limit) return;
      const path = join(dir, e.name);
      if (e.isDirectory()) walk(path);
      else if (e.name.endsWith(".gz")) {
        const text = gunzipSync(readFileSync(path)).toString("utf8");
        parts.push(text);
        size += Buffer.byteLength(text);
      }
    }
  };
  walk("/usr/share/man/ja");
  return parts.join("").replace(/\r?\n/g, "\r\n");
}

const text = pages(megabytes * 1e6);
const bytes = Buffer.byteLength(text);
const lines = text.split("\r\n");
const short = lines.filter((l) => l.length > 0 && l.length <= 40).slice(0, 100000);
while (short.length < 100000) short.push(...short.slice(0, 100000 - short.length));

const peers = {
  morvek: (s) => morvek.romanize(s),
  hepburn: (s) => fromKana(s),
  wanakana: (s) => toRomaji(s),
};

// Seconds for fn over the inputs, and the inputs that threw.
function time(fn, inputs) {
  let failed = 0;
  let error = "";
  const start = process.hrtime.bigint();
  for (const s of inputs) {
    try {
      fn(s);
    } catch (e) {
      failed++;
      error ||= `${e.name}: ${e.message}`;
    }
  }
  return { seconds: Number(process.hrtime.bigint() - start) / 1e9, failed, error };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const kinds = {
  whole: { inputs: [text], size: bytes },
  "per line": { inputs: lines, size: bytes },
  "short strings": { inputs: short, size: short.length },
};
// wanakana takes time that grows with the square of a string's length
// before it throws on the whole text (1.2 s for 16,000 characters, 270 s for
// 160,000): a peer that fails on its first 8,000 characters is not given the
// whole.
const probe = text.slice(0, 8000);
const fails = {};
for (const [name, fn] of Object.entries(peers)) {
  const t = time(fn, [probe]);
  if (t.failed) fails[name] = `${t.error.slice(0, 50)}, on 8,000 characters`;
}
const results = {};
for (let r = 0; r < rounds; r++) {
  for (const [kind, k] of Object.entries(kinds)) {
    // The order of the peers turns from round to round.
    const names = Object.keys(peers);
    for (let i = 0; i < names.length; i++) {
      const name = names[(i + r) % names.length];
      const t =
        kind === "whole" && fails[name]
          ? { seconds: 0, failed: 1, error: fails[name] }
          : time(peers[name], k.inputs);
      const entry = (results[`${kind} ${name}`] ??= { rates: [], failed: t.failed, error: t.error });
      entry.rates.push(t.failed === k.inputs.length ? 0 : k.size / t.seconds);
    }
  }
}

console.log(`text: ${(bytes / 1e6).toFixed(1)} MB of man pages in UTF-8, CR LF, ${lines.length} lines; ` +
  `${short.length} short lines; ${rounds} rounds; morvek ${morvek.version} (${morvek.implementation}), node ${process.version}`);
console.log("");
console.log("| input | morvek | hepburn | wanakana | morvek / hepburn |");
console.log("|---|---|---|---|---|");
for (const [kind, k] of Object.entries(kinds)) {
  const unit = kind === "short strings" ? 1e3 : 1e6;
  const label = kind === "short strings" ? "k strings/s" : "MB/s";
  const cell = (name) => {
    const e = results[`${kind} ${name}`];
    if (e.failed === k.inputs.length) return `fails (${e.error})`;
    const rate = `${(median(e.rates) / unit).toFixed(1)} ${label}`;
    return e.failed ? `${rate}, ${e.failed} inputs fail (${e.error.slice(0, 60)})` : rate;
  };
  const ratio = median(results[`${kind} morvek`].rates) / median(results[`${kind} hepburn`].rates);
  console.log(`| ${kind} | ${cell("morvek")} | ${cell("hepburn")} | ${cell("wanakana")} | ${ratio.toFixed(1)}x |`);
}
console.log("");
for (const file of ["morvek.wasm", "morvek-scalar.wasm"]) {
  const data = readFileSync(join(packageDir, file));
  console.log(`${file}: ${(data.length / 1e3).toFixed(1)} KB, ${(gzipSync(data, { level: 9 }).length / 1e3).toFixed(1)} KB gzipped`);
}
const code = ["index.js", "core.js", "index.d.ts"].reduce((n, f) => n + statSync(join(packageDir, f)).size, 0);
console.log(`code and declarations: ${(code / 1e3).toFixed(1)} KB`);
