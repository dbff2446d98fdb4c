// The package against the native library, byte for byte: morvek-filter
// (MORVEK_FILTER, the native build's) and both modules on the Japanese man
// pages (manpages-ja) and on random bytes, in both encodings, every style,
// with and without DOS text.
import test from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { gunzipSync } from "node:zlib";
import { toShiftJis } from "./cases.mjs";
import { loadModules } from "./load.mjs";

const filter = process.env.MORVEK_FILTER;
const PAGES = "/usr/share/man/ja";

function manPages(limit) {
  const parts = [];
  let size = 0;
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      if (size >= limit) return;
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.name.endsWith(".gz")) {
        const page = gunzipSync(readFileSync(path));
        parts.push(page);
        size += page.length;
      }
    }
  };
  walk(PAGES);
  return Buffer.concat(parts);
}

// The pages' text in Shift-JIS, line by line; lines with a character that
// Shift-JIS lacks are left out.
function inShiftJis(utf8) {
  const lines = [];
  for (const line of utf8.toString("utf8").split("\n")) {
    try {
      lines.push(toShiftJis(Buffer.from(`${line}\r\n`)));
    } catch {
      // not in Shift-JIS
    }
  }
  return Buffer.concat(lines);
}

function native(bytes, o) {
  const args = ["-e", o.encoding, "-s", o.style, ...(o.dosText ? ["--dos-text"] : [])];
  const r = spawnSync(filter, args, { input: bytes, maxBuffer: 1 << 30 });
  assert.equal(r.status, 0, r.stderr.toString());
  return r.stdout;
}

test("the modules give what the native library gives", { skip: !filter && "MORVEK_FILTER is not set" }, async () => {
  const modules = await loadModules();
  const pages = manPages(3 << 20);
  assert.ok(pages.length > 1 << 20, "manpages-ja is not installed");
  let seed = 2024;
  const random = Buffer.from(Uint8Array.from({ length: 1 << 20 }, () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24));
  const texts = { "utf-8": [pages, random], shift_jis: [inShiftJis(pages), random] };
  for (const encoding of ["utf-8", "shift_jis"]) {
    for (const style of ["upper", "lower", "capital", "wide-upper", "wide-lower", "wide-capital"]) {
      for (const dosText of [false, true]) {
        const o = { encoding, style, dosText };
        for (const [k, bytes] of texts[encoding].entries()) {
          const want = native(bytes, o);
          for (const { name, api } of modules) {
            const got = Buffer.from(api.convert(bytes, o));
            assert.ok(got.equals(want), `${name}, ${k ? "random bytes" : "man pages"}, ${JSON.stringify(o)}`);
          }
        }
      }
    }
  }
});

// Random UTF-16: kana, ASCII with CR LF, kanji, the first and last units of
// each length in UTF-8, pairs, and lone surrogates (which UTF-8 holds as
// U+FFFD, as Buffer writes them).
function randomString(length, seed) {
  const next = () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 8;
  const units = [0x3041, 0x3042, 0x304b, 0x3063, 0x3083, 0x30a2, 0x30c3, 0x30fc, 0x3093, 0x3001, 0x5b57, 0xe9];
  units.push(0x80, 0x7ff, 0x800, 0xd7ff, 0xe000, 0xffff);
  const ascii = "ab \r\n1\x00\x7f";
  let s = "";
  while (s.length < length) {
    const k = next() % 16;
    if (k < 9) s += String.fromCharCode(units[next() % units.length]);
    else if (k < 13) s += ascii[next() % ascii.length];
    else if (k < 15) s += "😀";
    else s += String.fromCharCode(0xd800 + (next() % 0x800));
  }
  return s;
}

async function inRandomPieces(api, text, style, seed) {
  const c = api.romanizeStream({ style });
  const writer = c.writable.getWriter();
  const out = [];
  const reading = (async () => {
    for await (const chunk of c.readable) out.push(chunk);
  })();
  for (let at = 0; at < text.length; ) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    const n = Math.min(text.length - at, (seed >>> 8) % 70000);
    await writer.write(text.slice(at, at + n));
    at += n;
  }
  await writer.close();
  await reading;
  return out.join("");
}

test("romanize gives what the native library gives of the text's UTF-8", { skip: !filter && "MORVEK_FILTER is not set" }, async () => {
  const modules = await loadModules();
  const texts = { "man pages": manPages(2 << 20).toString("utf8"), "random strings": randomString(1 << 19, 7) };
  for (const style of ["upper", "lower", "capital", "wide-upper", "wide-lower", "wide-capital"]) {
    for (const [label, text] of Object.entries(texts)) {
      const want = native(Buffer.from(text, "utf8"), { encoding: "utf-8", style, dosText: false }).toString("utf8");
      for (const { name, api, utf8Strings } of modules) {
        for (const [way, strings] of [["UTF-16", api], ["UTF-8", utf8Strings]]) {
          const where = `${name}, strings as ${way}, ${label}, ${style}`;
          assert.ok(strings.romanize(text, { style }) === want, where);
          assert.ok((await inRandomPieces(strings, text, style, text.length)) === want, `${where}, in pieces`);
        }
      }
    }
  }
});
