/** How the letters of a kana run are written: きゃく as KYAKU, kyaku, Kyaku
 * (the first letter of each run), or in full-width letters. */
export type Style = "upper" | "lower" | "capital" | "wide-upper" | "wide-lower" | "wide-capital";
/** The encoding of the bytes, which the output keeps. */
export type Encoding = "utf-8" | "utf8" | "shift_jis" | "shift-jis" | "sjis" | "cp932";

export interface StyleOptions {
  /** "upper" unless said. */
  style?: Style;
}

export interface ConvertOptions extends StyleOptions {
  /** "utf-8" unless said. */
  encoding?: Encoding;
  /** DOS text: a CR is dropped and the byte after it kept as it is, a Ctrl-Z
   * ends the text, LF is written CR LF. */
  dosText?: boolean;
}

/** The kana of `text` as romaji, every other character as it is. A lone
 * surrogate, which UTF-8 cannot hold, becomes U+FFFD. */
export function romanize(text: string, options?: StyleOptions): string;

/** The kana of Shift-JIS or UTF-8 bytes as romaji, every other byte as it is. */
export function convert(bytes: Uint8Array, options?: ConvertOptions): Uint8Array;

/** Bytes in pieces of any size: the pieces' output joined is what convert
 * makes of the whole, wherever the text is cut. */
export class Converter {
  constructor(options?: ConvertOptions);
  /** The output that is final so far. */
  feed(bytes: Uint8Array): Uint8Array;
  /** The rest of the output; the converter then starts a new text. */
  finish(): Uint8Array;
}

/** convert as a stream: file.stream().pipeThrough(convertStream({ encoding: "shift_jis" })). */
export function convertStream(options?: ConvertOptions): TransformStream<Uint8Array, Uint8Array>;

/** romanize as a stream of strings, cut anywhere (a surrogate pair may be cut). */
export function romanizeStream(options?: StyleOptions): TransformStream<string, string>;

/** The library's version, such as "1.3.0". */
export const version: string;
/** The pass that runs: "simd128", or "scalar" where the engine lacks WebAssembly SIMD. */
export const implementation: "simd128" | "scalar";

declare const morvek: {
  romanize: typeof romanize;
  convert: typeof convert;
  Converter: typeof Converter;
  convertStream: typeof convertStream;
  romanizeStream: typeof romanizeStream;
  version: string;
  implementation: "simd128" | "scalar";
};
export default morvek;
