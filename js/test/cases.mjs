// The converter's table cases, read from the C++ suite (tests/converter_test.cpp)
// so that both suites run the same rows, and a Shift-JIS encoder of the
// tests' own (from the engine's decoder) for the rows written in UTF-8.
import { readFileSync } from "node:fs";

const SOURCE = new URL("../../tests/converter_test.cpp", import.meta.url);

// The bytes of a C++ string literal's body: UTF-8 text and escapes (\xHH
// takes every hex digit that follows, as in C++).
function literalBytes(body) {
  const out = [];
  const utf8 = new TextEncoder();
  for (let i = 0; i < body.length; ) {
    if (body[i] !== "\\") {
      const cp = body.codePointAt(i);
      const ch = String.fromCodePoint(cp);
      out.push(...utf8.encode(ch));
      i += ch.length;
      continue;
    }
    const e = body[i + 1];
    if (e === "x") {
      let j = i + 2;
      while (j < body.length && /[0-9a-fA-F]/.test(body[j])) j++;
      out.push(parseInt(body.slice(i + 2, j), 16) & 0xff);
      i = j;
    } else if (/[0-7]/.test(e)) {
      let j = i + 1;
      while (j < i + 4 && /[0-7]/.test(body[j])) j++;
      out.push(parseInt(body.slice(i + 1, j), 8));
      i = j;
    } else {
      const simple = { n: 10, r: 13, t: 9, "\\": 92, '"': 34, "'": 39, "0": 0 };
      if (!(e in simple)) throw new Error(`unknown escape \\${e}`);
      out.push(simple[e]);
      i += 2;
    }
  }
  return out;
}

// The rows of the braced list that starts at `at` (its "{"): each row a
// list of items, strings (adjacent literals joined) as byte arrays and
// names as strings.
function rowsAt(text, at) {
  const rows = [];
  let i = at + 1;
  let row = null;
  let item = null;
  const skip = () => {
    for (;;) {
      while (/\s/.test(text[i])) i++;
      if (text.startsWith("//", i)) i = text.indexOf("\n", i);
      else return;
    }
  };
  for (;;) {
    skip();
    const c = text[i];
    if (c === "}" && row === null) return { rows, end: i + 1 };
    if (c === "{") {
      row = [];
      item = null;
      i++;
    } else if (c === '"') {
      let j = i + 1;
      while (text[j] !== '"') j += text[j] === "\\" ? 2 : 1;
      const bytes = literalBytes(text.slice(i + 1, j));
      if (Array.isArray(item)) item.push(...bytes);
      else row.push((item = bytes));
      i = j + 1;
    } else if (c === ",") {
      item = null;
      i++;
    } else if (c === "}") {
      rows.push(row);
      row = null;
      i++;
    } else {
      const m = /^[A-Za-z_][A-Za-z_0-9]*(?=\s*[,}])/.exec(text.slice(i));
      if (row === null) throw new Error(`cannot read the table at ${text.slice(i, i + 40)}`);
      if (m) {
        row.push(m[0]);
        item = null;
        i += m[0].length;
        continue;
      }
      // An expression: the row is left to the C++ suite.
      let depth = 0;
      for (; depth > 0 || text[i] !== "}"; i++) {
        if (text[i] === '"') i = text.indexOf('"', i + 1);
        else if (text[i] === "(" || text[i] === "{") depth++;
        else if (text[i] === ")" || text[i] === "}") depth--;
      }
      row.push(null);
    }
  }
}

const STYLE_NAMES = {
  STYLE_UPPER: "upper",
  STYLE_LOWER: "lower",
  STYLE_CAPITAL: "capital",
  STYLE_WIDE_LOWER: "wide-lower",
  STYLE_WIDE_UPPER: "wide-upper",
  STYLE_WIDE_CAPITAL: "wide-capital",
};
const ENCODING_NAMES = { MORVEK_SHIFT_JIS: "shift_jis", MORVEK_UTF8: "utf-8" };

// Every case as { name, style, encoding, dosText, text, input, want }:
// check_text rows (UTF-8 text, run in both encodings), check_raw rows (bytes
// of one encoding), the styled rows, and the rows that name their encoding
// (without DOS text). `text` says the row was written as text.
export function loadCases() {
  const text = readFileSync(SOURCE, "utf8");
  const named = new Map();
  const cases = [];
  const add = (name, style, encodings, dosText, asText, input, want) => {
    // Rows of names or expressions are the C++ suite's alone.
    if (!Array.isArray(input) || !Array.isArray(want)) return;
    for (const encoding of encodings) {
      const bytes = (b) => (asText && encoding === "shift_jis" ? toShiftJis(b) : Uint8Array.from(b));
      cases.push({ name, style, encoding, dosText, text: asText, input: bytes(input), want: bytes(want) });
    }
  };
  const both = ["shift_jis", "utf-8"];
  let test = "";
  const re =
    /TEST\((\w+), (\w+)\)|check_(text|raw)\((\{|\w+(?=\s*[,)]))|std::vector<(conversion|styled_conversion)> (\w+) = \{|\} cases\[\] = \{/g;
  for (let m; (m = re.exec(text)); ) {
    if (m[1]) {
      test = `${m[1]}.${m[2]}`;
      continue;
    }
    if (m[3]) {
      let rows;
      let after;
      if (m[4] === "{") {
        const r = rowsAt(text, m.index + m[0].length - 1);
        rows = r.rows;
        after = r.end;
        re.lastIndex = after;
      } else {
        rows = named.get(m[4]);
        if (!rows) throw new Error(`no table ${m[4]}`);
        after = m.index + m[0].length;
      }
      const tail = /^\s*(?:,\s*(\w+))?\s*\)/.exec(text.slice(after));
      const arg = tail && tail[1];
      for (const [input, want] of rows) {
        if (m[3] === "text") add(test, STYLE_NAMES[arg ?? "STYLE_UPPER"], both, true, true, input, want);
        else add(test, "upper", [ENCODING_NAMES[arg ?? "MORVEK_SHIFT_JIS"]], true, false, input, want);
      }
    } else if (m[5]) {
      const r = rowsAt(text, m.index + m[0].length - 1);
      re.lastIndex = r.end;
      if (m[5] === "conversion") named.set(m[6], r.rows);
      else for (const [style, input, want] of r.rows) add(test, STYLE_NAMES[style], both, true, true, input, want);
    } else {
      const r = rowsAt(text, m.index + m[0].length - 1);
      re.lastIndex = r.end;
      for (const [encoding, input, want] of r.rows) add(test, "upper", [ENCODING_NAMES[encoding]], false, false, input, want);
    }
  }
  for (const c of cases) {
    if (!c.style || !c.encoding || !(c.input instanceof Uint8Array)) throw new Error(`a row of ${c.name} not read`);
  }
  return cases;
}

// Shift-JIS from UTF-8 bytes, through a table of every code that the
// engine's shift_jis decoder gives; the first code of a character wins.
let encoderTable = null;
function shiftJisTable() {
  if (encoderTable) return encoderTable;
  encoderTable = new Map();
  const decoder = new TextDecoder("shift_jis", { fatal: true });
  const tryCode = (bytes) => {
    try {
      const s = decoder.decode(Uint8Array.from(bytes));
      if (!encoderTable.has(s)) encoderTable.set(s, bytes);
    } catch {
      // not a code
    }
  };
  for (let b = 0; b < 0x80; b++) tryCode([b]);
  for (let b = 0xa1; b <= 0xdf; b++) tryCode([b]);
  for (let lead = 0x81; lead <= 0xfc; lead++) {
    if (lead > 0x9f && lead < 0xe0) continue;
    for (let trail = 0x40; trail <= 0xfc; trail++) if (trail !== 0x7f) tryCode([lead, trail]);
  }
  return encoderTable;
}

export function toShiftJis(utf8) {
  const table = shiftJisTable();
  const out = [];
  for (const ch of new TextDecoder("utf-8", { fatal: true }).decode(Uint8Array.from(utf8))) {
    const code = table.get(ch);
    if (!code) throw new Error(`no Shift-JIS for U+${ch.codePointAt(0).toString(16)}`);
    out.push(...code);
  }
  return Uint8Array.from(out);
}
