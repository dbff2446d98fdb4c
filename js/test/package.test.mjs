// The package in node: the converter's table cases through both modules,
// whole, cut at every byte and at every place of a 64-byte step; pieces,
// streams, long strings, bad arguments, and a memory that grows.
import test from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { loadCases, toShiftJis } from "./cases.mjs";
import { loadModules, loadPackage, packageDir } from "./load.mjs";

const modules = await loadModules();
const cases = loadCases();
const hex = (b) => Buffer.from(b).toString("hex");
const ascii = (s) => Uint8Array.from(s, (c) => c.charCodeAt(0));
const concat = (...parts) => Uint8Array.from(parts.flatMap((p) => [...p]));

// Input that ends inside a code, or holds a CR or Ctrl-Z, changes with what
// follows it: such rows are not padded.
function openEnded(c) {
  const b = c.input;
  if (b.includes(13) || b.includes(26)) return true;
  if (c.encoding === "utf-8") return b.at(-1) === 0xe3 || b.at(-2) === 0xe3;
  let i = 0;
  while (i < b.length) i += (b[i] >= 0x81 && b[i] <= 0x9f) || b[i] >= 0xe0 ? 2 : 1;
  return i > b.length;
}

function inPieces(api, bytes, options, cuts) {
  const c = new api.Converter(options);
  const parts = [];
  let at = 0;
  for (const cut of [...cuts, bytes.length]) {
    parts.push(c.feed(bytes.subarray(at, cut)));
    at = cut;
  }
  parts.push(c.finish());
  return concat(...parts);
}

for (const { name, api, utf8Strings } of modules) {
  test(`${name}: the converter's table cases, whole, cut and at every place of a step`, () => {
    const pad = ascii("a".repeat(150));
    for (const c of cases) {
      const o = { style: c.style, encoding: c.encoding, dosText: c.dosText };
      const label = `${c.name}, ${c.encoding}, ${c.style}, input ${hex(c.input)}`;
      const want = hex(c.want);
      assert.equal(hex(api.convert(c.input, o)), want, label);
      for (let k = 1; k < c.input.length; k++) assert.equal(hex(inPieces(api, c.input, o, [k])), want, `${label}, cut at ${k}`);
      const bytewise = [...c.input.keys()].slice(1);
      assert.equal(hex(inPieces(api, c.input, o, bytewise)), want, `${label}, a byte at a time`);
      if (openEnded(c)) continue;
      for (let shift = 0; shift <= 64; shift++) {
        const before = pad.subarray(0, shift);
        const input = concat(before, c.input, ascii(" "), pad);
        assert.equal(hex(api.convert(input, o)), hex(concat(before, c.want, ascii(" "), pad)), `${label}, after ${shift}`);
      }
    }
  });

  test(`${name}: romanize and romanizeStream on the text rows, strings as UTF-16 and as UTF-8`, async () => {
    const utf8 = new TextDecoder("utf-8", { fatal: true });
    for (const [way, strings] of [["UTF-16", api], ["UTF-8", utf8Strings]]) {
      for (const c of cases) {
        if (!c.text || c.encoding !== "utf-8" || c.input.some((b) => b === 10 || b === 13 || b === 26)) continue;
        const text = utf8.decode(c.input);
        const want = utf8.decode(c.want);
        assert.equal(strings.romanize(text, { style: c.style }), want, `${way}: ${text}`);
        for (let k = 1; k < text.length; k++) {
          const got = await collect(strings.romanizeStream({ style: c.style }), [text.slice(0, k), text.slice(k)]);
          assert.equal(got, want, `${way}: ${text} cut at ${k}`);
        }
      }
    }
  });

  test(`${name}: pieces across cut codes, CRs within them, and runs`, () => {
    const rows = [
      // A cut UTF-8 code with a CR between each of its bytes (DOS text),
      // which overran the stream's room for it in 32-bit builds.
      { o: { encoding: "utf-8", dosText: true }, pieces: ["\r\xe3\r\x81\r", "\x82"], want: "A" },
      { o: { encoding: "utf-8", dosText: true }, pieces: ["\xe3\r", "\r", "\x81\x8b"], want: "\xe3\r\x81\x8b" },
      { o: { encoding: "shift_jis" }, pieces: ["\x82", "\xc1\x82", "\xa9"], want: "KKA" },
      { o: { encoding: "shift_jis", style: "capital" }, pieces: ["\x82\xc1", "", "\x82\xa9"], want: "Kka" },
      { o: { encoding: "utf-8", style: "wide-capital" }, pieces: ["\xe3\x81", "\x8b\xe3", "\x81\xaa"], want: "Ｋａｎａ" },
    ];
    for (const r of rows) {
      const c = new api.Converter(r.o);
      const parts = r.pieces.map((p) => c.feed(ascii(p)));
      parts.push(c.finish());
      const want = r.want.startsWith("Ｋ") ? new TextEncoder().encode(r.want) : ascii(r.want);
      assert.equal(hex(concat(...parts)), hex(want), JSON.stringify(r));
    }
  });

  test(`${name}: random text in random pieces is the text whole`, () => {
    let seed = 12345;
    const next = () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 8;
    const kana = [0x82, 0xa0, 0x82, 0xa9, 0x82, 0xc1, 0x83, 0x5b, 0x81, 0x5b, 0x0d, 0x0a, 0x82, 0xe1, 0xe3, 0x81, 0x8b];
    const bytes = Uint8Array.from({ length: 400000 }, () => (next() % 3 === 0 ? next() & 0xff : kana[next() % kana.length]));
    for (const encoding of ["shift_jis", "utf-8"]) {
      for (const style of ["upper", "capital", "wide-lower"]) {
        const o = { encoding, style, dosText: encoding === "shift_jis" };
        const whole = api.convert(bytes, o);
        const cuts = [];
        for (let at = next() % 5000; at < bytes.length; at += 1 + (next() % 100000)) cuts.push(at);
        assert.equal(hex(inPieces(api, bytes, o, cuts)), hex(whole), `${encoding}, ${style}`);
      }
    }
  });
}

async function collect(transform, pieces) {
  const out = [];
  const writer = transform.writable.getWriter();
  const reading = (async () => {
    for await (const chunk of transform.readable) out.push(chunk);
  })();
  for (const p of pieces) await writer.write(p);
  await writer.close();
  await reading;
  return typeof out[0] === "string" || out.length === 0 ? out.join("") : concat(...out);
}

test("strings of any length, and surrogate pairs cut between pieces", async () => {
  for (const [way, api] of [["UTF-16", modules[0].api], ["UTF-8", modules[0].utf8Strings]]) {
    const long = "がっこうへ いきます。😀\n".repeat(200000);
    assert.equal(api.romanize(long), "GAKKOHE IKIMASU。😀\n".repeat(200000), way);
    assert.equal(api.romanize("か".repeat(3000000)), "KA".repeat(3000000), way);
    // Output beyond the 2^24 units that a string's output takes in the
    // module's memory at once.
    assert.ok(api.romanize("かa".repeat(6000000)) === "KAa".repeat(6000000), `${way}, 18,000,000 units`);
    // A pair, and a kana run, across each place where a long string is cut
    // into pieces (2^14 and 2^15 units).
    for (const at of [1 << 14, 1 << 15, 3 << 14]) {
      for (const shift of [-2, -1, 0, 1]) {
        const before = "a".repeat(at + shift);
        assert.equal(api.romanize(`${before}😀か字をがっこう`), `${before}😀KA字WOGAKKO`, `${way}, ${at + shift}`);
      }
    }
    const text = "か😀き";
    for (let k = 1; k < text.length; k++) {
      assert.equal(await collect(api.romanizeStream(), [text.slice(0, k), text.slice(k)]), "KA😀KI", `${way}, cut at ${k}`);
    }
    // No UTF-8 holds a lone surrogate: it becomes U+FFFD, as TextEncoder has it.
    assert.equal(api.romanize("か\ud800き"), "KA\ufffdKI", way);
    assert.equal(api.romanize("a\udc00b"), "a\ufffdb", way);
    assert.equal(api.romanize("\udbff"), "\ufffd", way);
    assert.equal(await collect(api.romanizeStream(), ["か\ud83d", "", "x"]), "KA\ufffdx", way);
    assert.equal(api.romanize("東京 123 ｶﾅ"), "東京 123 ｶﾅ", way);
  }
});

test("bad arguments are TypeError and RangeError", () => {
  const { api } = modules[0];
  const bytes = new Uint8Array(1);
  const rows = [
    [() => api.romanize(42), TypeError],
    [() => api.romanize("か", "upper"), TypeError],
    [() => api.romanize("か", { style: 1 }), TypeError],
    [() => api.romanize("か", { style: "UPPER" }), RangeError],
    [() => api.romanize("か", { style: "toString" }), RangeError],
    [() => api.convert("か"), TypeError],
    [() => api.convert([1, 2]), TypeError],
    [() => api.convert(bytes, { encoding: "euc-jp" }), RangeError],
    [() => api.convert(bytes, { dosText: 1 }), TypeError],
    [() => new api.Converter({ style: "wide" }), RangeError],
    [() => new api.Converter().feed("か"), TypeError],
  ];
  for (const [call, error] of rows) assert.throws(call, error, String(call));
  for (const style of ["upper", "lower", "capital", "wide-upper", "wide-lower", "wide-capital"]) api.romanize("か", { style });
  for (const encoding of ["utf-8", "utf8", "shift_jis", "shift-jis", "sjis", "cp932"]) api.convert(bytes, { encoding });
});

test("views of the memory are made again after it grows", () => {
  const { api, exports } = modules[1];
  const before = exports.memory.buffer.byteLength;
  const kept = [];
  while (exports.memory.buffer.byteLength === before) kept.push(new api.Converter({ encoding: "shift_jis" }));
  const sjis = toShiftJis(new TextEncoder().encode("きゃく"));
  assert.equal(hex(api.convert(sjis, { encoding: "shift_jis" })), hex(ascii("KYAKU")));
  assert.equal(hex(concat(kept[0].feed(sjis), kept[0].finish())), hex(ascii("KYAKU")));
  assert.equal(api.romanize("ラーメン"), "RAMEN");
  assert.equal(api.romanize("ラーメン".repeat(20000)), "RAMEN".repeat(20000));
});

test("an engine without SIMD gets the scalar module", async () => {
  const validate = WebAssembly.validate;
  WebAssembly.validate = () => false;
  try {
    const morvek = await import(`${new URL("index.js", packageDir)}?without-simd`);
    assert.equal(morvek.implementation, "scalar");
    assert.equal(morvek.romanize("きゃくカナ", { style: "capital" }), "KyakuKana");
  } finally {
    WebAssembly.validate = validate;
  }
});

test("the modules import nothing and export the API and an allocator", () => {
  for (const file of ["morvek.wasm", "morvek-scalar.wasm"]) {
    const module = new WebAssembly.Module(readFileSync(new URL(file, packageDir)));
    assert.deepEqual(WebAssembly.Module.imports(module), [], file);
    const names = WebAssembly.Module.exports(module).map((e) => e.name);
    for (const name of ["memory", "_initialize", "malloc", "free", "morvek_convert", "morvek_stream_convert"]) {
      assert.ok(names.includes(name), `${file} exports ${name}`);
    }
    assert.deepEqual(names.filter((n) => !/^(morvek_|malloc$|realloc$|free$|memory$|_initialize$)/.test(n)), [], file);
  }
});

test("the package: SIMD in node, its version, streams of Blobs, and its declarations", async () => {
  const morvek = await loadPackage();
  const pkg = JSON.parse(readFileSync(new URL("package.json", packageDir), "utf8"));
  assert.equal(morvek.implementation, "simd128");
  assert.equal(morvek.version, pkg.version);
  assert.equal(morvek.default.romanize, morvek.romanize);
  const sjis = toShiftJis(new TextEncoder().encode("がっこうへ いきます。\r\nカメラ\r\n".repeat(5000)));
  const stream = new Blob([sjis]).stream().pipeThrough(morvek.convertStream({ encoding: "shift_jis" }));
  const chunks = [];
  for await (const chunk of stream) chunks.push(chunk);
  assert.equal(hex(concat(...chunks)), hex(morvek.convert(sjis, { encoding: "shift_jis" })));
  const declared = [...readFileSync(new URL("index.d.ts", packageDir), "utf8").matchAll(/^export (?:function|class|const) (\w+)/gm)].map(
    (m) => m[1],
  );
  assert.deepEqual(declared.sort(), Object.keys(morvek).filter((k) => k !== "default").sort());
});
