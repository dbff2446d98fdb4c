// The package over one instance of libmorvek's WebAssembly module: the C API
// driven with fixed buffers in the module's memory, so that a call never
// grows it but where a stream is made or a long string's output wants room
// (below). It imports nothing and exports one function, so that the web page
// can carry it inline.
//
// Strings go into the module as UTF-8 (TextEncoder, TextDecoder), or, given
// node's Buffer, as their UTF-16 code units, which Buffer copies in and out
// as they are: in node that is the cheaper way by far, the module's glue
// (utf16.cpp) turning them into UTF-8 and back.

const STYLES = { upper: 0, lower: 1, capital: 2, "wide-lower": 3, "wide-upper": 4, "wide-capital": 5 };
const ENCODINGS = { "utf-8": 1, utf8: 1, "shift_jis": 0, "shift-jis": 0, sjis: 0, cp932: 0 };
const UTF8 = 1;
const DOS_TEXT = 1;
const MORE_OUTPUT = 1;
// Input bytes per call into the module; the output buffer holds the most
// that so many bytes can become.
const PIECE = 1 << 16;
// The most units that the glue converts in one call without a stream.
const ONE_SHOT = 1 << 14;
// The most units of output that a string takes in the module's memory.
const REGION = 1 << 24;
const KANA_OR_SURROGATE = /[\u3040-\u30ff\ud800-\udfff]/;

// A module of one function returning a v128: valid only where the engine
// has WebAssembly SIMD.
const SIMD_PROBE = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b, 0x03, 0x02, 0x01,
  0x00, 0x0a, 0x08, 0x01, 0x06, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0x0b,
]);

export function hasSimd() {
  return WebAssembly.validate(SIMD_PROBE);
}

function pick(table, name, what, fallback) {
  if (name === undefined) return fallback;
  if (typeof name !== "string") throw new TypeError(`${what} must be a string, not ${typeof name}`);
  const value = table[name];
  if (value === undefined || !Object.hasOwn(table, name)) {
    throw new RangeError(`unknown ${what} "${name}": one of ${Object.keys(table).join(", ")}`);
  }
  return value;
}

function readOptions(options, withEncoding) {
  if (options === undefined || options === null) options = {};
  else if (typeof options !== "object") throw new TypeError("options must be an object");
  const style = pick(STYLES, options.style, "style", 0);
  if (!withEncoding) return { style, encoding: UTF8, flags: 0 };
  const encoding = pick(ENCODINGS, options.encoding, "encoding", UTF8);
  const dosText = options.dosText ?? false;
  if (typeof dosText !== "boolean") throw new TypeError("dosText must be a boolean");
  return { style, encoding, flags: dosText ? DOS_TEXT : 0 };
}

function bytesOf(value, what) {
  if (!(value instanceof Uint8Array)) throw new TypeError(`${what} must be a Uint8Array`);
  return value;
}

function join(chunks, total) {
  if (chunks.length === 1) return chunks[0];
  const all = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.length;
  }
  return all;
}

const highSurrogate = (unit) => unit >= 0xd800 && unit <= 0xdbff;

// A string cut before a high surrogate at its end, whose pair comes with the
// next piece.
const cutsAPair = (text) => highSurrogate(text.charCodeAt(text.length - 1));

// A piece of a string after the high surrogate that the last piece held
// back (pair.held), holding back its own last one unless the text ends.
function withHeld(pair, text, end) {
  if (pair.held) {
    text = pair.held + text;
    pair.held = "";
  }
  if (!end && text.length > 0 && cutsAPair(text)) {
    pair.held = text.slice(-1);
    text = text.slice(0, -1);
  }
  return text;
}

// host.Buffer: node's Buffer, for strings as UTF-16.
export function bind(exports, implementation, host = {}) {
  const m = exports;
  const Buffer = host.Buffer;
  m._initialize();
  const outSize = Math.max(m.morvek_bound(PIECE, 0, DOS_TEXT), m.morvek_bound(PIECE, UTF8, DOS_TEXT));
  const input = m.malloc(PIECE);
  const output = m.malloc(outSize);
  // morvek_in and morvek_out: three 32-bit words each.
  const inRecord = m.malloc(12);
  const outRecord = m.malloc(12);
  // Units per call as UTF-16, in the input buffer, and their output.
  const UNITS = PIECE >> 1;
  const unitRoom = Buffer ? m.morvek_js_text_bound(UNITS) : 0;
  const unitOutput = Buffer ? m.malloc(2 * unitRoom) : 0;
  if (!input || !output || !inRecord || !outRecord || (Buffer && !unitOutput)) {
    throw new Error("morvek: no memory for the buffers");
  }
  let heap = new Uint8Array(m.memory.buffer);
  let words = new Uint32Array(m.memory.buffer);
  let units = Buffer ? Buffer.from(m.memory.buffer) : null;
  // After anything that may grow the memory, which detaches the old views.
  const fresh = () => {
    if (heap.buffer !== m.memory.buffer) {
      heap = new Uint8Array(m.memory.buffer);
      words = new Uint32Array(m.memory.buffer);
      if (Buffer) units = Buffer.from(m.memory.buffer);
    }
  };
  const encoder = new TextEncoder();
  const decoder = new TextDecoder("utf-8");
  const cString = (p) => decoder.decode(heap.subarray(p, heap.indexOf(0, p)));
  const streams = new FinalizationRegistry((s) => m.morvek_stream_free(s));
  const unitTexts = new FinalizationRegistry((t) => m.morvek_js_text_free(t));

  function newStream(o) {
    const s = m.morvek_stream_new(o.style, o.encoding, o.flags);
    fresh();
    if (!s) throw new Error("morvek: no memory for a stream");
    return s;
  }

  // Converts the n bytes at `input` through stream s; each piece of output
  // goes to emit(view), a view into the module's memory valid until the next
  // call.
  function pass(s, n, end, emit) {
    words[inRecord >> 2] = input;
    words[(inRecord >> 2) + 1] = n;
    words[(inRecord >> 2) + 2] = 0;
    for (;;) {
      words[outRecord >> 2] = output;
      words[(outRecord >> 2) + 1] = outSize;
      words[(outRecord >> 2) + 2] = 0;
      const r = m.morvek_stream_convert(s, inRecord, outRecord, end ? 1 : 0);
      const written = words[(outRecord >> 2) + 2];
      if (written > 0) emit(heap.subarray(output, output + written));
      if (r === MORE_OUTPUT) continue;
      counted(r);
      return;
    }
  }

  const errorName = (code) => cString(m.morvek_error_name(code));
  // A count from the module, or its error thrown.
  const counted = (r) => {
    if (r < 0) throw new Error(`morvek: ${errorName(r)}`);
    return r;
  };

  // Bytes through a stream, in pieces of PIECE.
  function streamBytes(s, bytes, end) {
    const chunks = [];
    let total = 0;
    const keep = (v) => {
      chunks.push(v.slice());
      total += v.length;
    };
    let at = 0;
    do {
      const n = Math.min(PIECE, bytes.length - at);
      heap.set(bytes.subarray(at, at + n), input);
      at += n;
      pass(s, n, end && at === bytes.length, keep);
    } while (at < bytes.length);
    return join(chunks, total);
  }

  class Converter {
    #stream;
    constructor(options) {
      this.#stream = newStream(readOptions(options, true));
      streams.register(this, this.#stream);
    }
    // The output that is final so far; the converter holds back what a
    // later piece may change.
    feed(bytes) {
      bytesOf(bytes, "feed's argument");
      return streamBytes(this.#stream, bytes, false);
    }
    // The rest; the converter then starts a new text.
    finish() {
      return streamBytes(this.#stream, new Uint8Array(0), true);
    }
  }

  // Strings through a UTF-8 stream: the string in pieces that encodeInto
  // fills (it keeps surrogate pairs whole), the output decoded as it comes.
  class Utf8Text {
    #stream;
    #decoder = new TextDecoder("utf-8");
    #pair = { held: "" };
    constructor(style) {
      this.#stream = newStream({ style, encoding: UTF8, flags: 0 });
      streams.register(this, this.#stream, this);
    }
    // Frees the stream now, rather than when the converter is collected.
    free() {
      streams.unregister(this);
      m.morvek_stream_free(this.#stream);
    }
    feed(text, end = false) {
      text = withHeld(this.#pair, text, end);
      const parts = [];
      const keep = (v) => parts.push(this.#decoder.decode(v, { stream: true }));
      let at = 0;
      do {
        const rest = at === 0 ? text : text.slice(at);
        const { read, written } = encoder.encodeInto(rest, heap.subarray(input, input + PIECE));
        at += read;
        pass(this.#stream, written, end && at >= text.length, keep);
      } while (at < text.length);
      if (end) parts.push(this.#decoder.decode());
      return parts.join("");
    }
  }

  // Strings as UTF-16 through the glue's text, which keeps what a piece
  // cuts of the UTF-8 between calls. The output of many pieces goes into one
  // region of the module's memory, which makes one string (a copy fewer than
  // gathering it in JavaScript): the memory grows for it once, up to REGION
  // units, and beyond that the output becomes strings of that length, joined.
  class Utf16Text {
    #text;
    #pair = { held: "" };
    constructor(style) {
      this.#text = m.morvek_js_text_new(style);
      fresh();
      if (!this.#text) throw new Error("morvek: no memory for a stream");
      unitTexts.register(this, this.#text, this);
    }
    free() {
      unitTexts.unregister(this);
      m.morvek_js_text_free(this.#text);
    }
    feed(text, end = false) {
      text = withHeld(this.#pair, text, end);
      if (text.length <= UNITS) return this.#piece(text, end, unitOutput, unitRoom, true);
      const parts = [];
      let region = 0;
      try {
        let capacity = 0;
        let size = 0;
        let at = 0;
        while (at < text.length) {
          let n = Math.min(UNITS, text.length - at);
          // A pair stays in one piece.
          if (at + n < text.length && highSurrogate(text.charCodeAt(at + n - 1))) n--;
          if (capacity - size < unitRoom && capacity < REGION) {
            // Room for the output of what is left at one unit for a unit,
            // and a piece's bound.
            capacity = Math.min(REGION, Math.max(capacity + unitRoom, size + unitRoom + text.length - at));
            const grown = m.realloc(region, 2 * capacity);
            fresh();
            if (!grown) throw new Error("morvek: no memory for the output");
            region = grown;
          }
          if (capacity - size < unitRoom) {
            parts.push(units.toString("utf16le", region, region + 2 * size));
            size = 0;
          }
          const piece = n === text.length ? text : text.slice(at, at + n);
          at += n;
          size += this.#piece(piece, end && at === text.length, region + 2 * size, capacity - size, false);
        }
        parts.push(units.toString("utf16le", region, region + 2 * size));
      } finally {
        m.free(region);
      }
      return parts.length === 1 ? parts[0] : parts.join("");
    }
    // One piece into the room at out: its string, or the units written.
    #piece(text, end, out, room, asString) {
      units.write(text, input, 2 * text.length, "utf16le");
      const w = counted(m.morvek_js_text_convert(this.#text, input, text.length, out, room, end ? 1 : 0));
      return asString ? units.toString("utf16le", out, out + 2 * w) : w;
    }
  }
  const TextConverter = Buffer ? Utf16Text : Utf8Text;
  // romanize's, one for each style, each call a whole text.
  const texts = [];

  function convert(bytes, options) {
    bytesOf(bytes, "convert's argument");
    const o = readOptions(options, true);
    if (bytes.length <= PIECE) {
      heap.set(bytes, input);
      const n = counted(m.morvek_convert(input, bytes.length, output, outSize, o.style, o.encoding, o.flags));
      return heap.slice(output, output + n);
    }
    const s = newStream(o);
    try {
      return streamBytes(s, bytes, true);
    } finally {
      m.morvek_stream_free(s);
    }
  }

  function romanize(text, options) {
    if (typeof text !== "string") throw new TypeError("romanize's argument must be a string");
    const o = readOptions(options, false);
    // Without kana (U+3040 to U+30FF) the text comes back as it is; a
    // surrogate goes the long way, where a lone one becomes U+FFFD.
    if (!KANA_OR_SURROGATE.test(text)) return text;
    if (Buffer && text.length <= ONE_SHOT) {
      units.write(text, input, 2 * text.length, "utf16le");
      const w = counted(m.morvek_js_romanize(o.style, input, text.length, unitOutput, unitRoom));
      return units.toString("utf16le", unitOutput, unitOutput + 2 * w);
    }
    if (Buffer) {
      const c = (texts[o.style] ??= new Utf16Text(o.style));
      try {
        return c.feed(text, true);
      } catch (e) {
        // Not to go on with a text that an error cut short.
        c.free();
        texts[o.style] = undefined;
        throw e;
      }
    }
    // Three UTF-8 bytes at most for each UTF-16 code unit.
    if (text.length * 3 <= PIECE) {
      const { written } = encoder.encodeInto(text, heap.subarray(input, input + PIECE));
      const n = counted(m.morvek_convert(input, written, output, outSize, o.style, UTF8, 0));
      return decoder.decode(heap.subarray(output, output + n));
    }
    const c = new Utf8Text(o.style);
    try {
      return c.feed(text, true);
    } finally {
      c.free();
    }
  }

  function convertStream(options) {
    const c = new Converter(options);
    return new TransformStream({
      transform(chunk, controller) {
        const out = c.feed(bytesOf(chunk, "a chunk"));
        if (out.length > 0) controller.enqueue(out);
      },
      flush(controller) {
        const out = c.finish();
        if (out.length > 0) controller.enqueue(out);
      },
    });
  }

  function romanizeStream(options) {
    const c = new TextConverter(readOptions(options, false).style);
    return new TransformStream({
      transform(chunk, controller) {
        if (typeof chunk !== "string") throw new TypeError("a chunk must be a string");
        const out = c.feed(chunk);
        if (out.length > 0) controller.enqueue(out);
      },
      flush(controller) {
        const out = c.feed("", true);
        if (out.length > 0) controller.enqueue(out);
      },
    });
  }

  return { romanize, convert, Converter, convertStream, romanizeStream, version: cString(m.morvek_version()), implementation };
}
