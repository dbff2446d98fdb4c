// morvek: the kana of Japanese text written as romaji, every other byte
// copied exactly; libmorvek as WebAssembly, with SIMD where the engine has
// it. The module is found beside this file, so that bundlers see it.
import { bind, hasSimd } from "./core.js";

const simd = hasSimd();
const url = simd ? new URL("./morvek.wasm", import.meta.url) : new URL("./morvek-scalar.wasm", import.meta.url);

async function compile() {
  if (url.protocol === "file:" && typeof process === "object" && process.versions?.node) {
    const { readFile } = await import("node:fs/promises");
    return WebAssembly.compile(await readFile(url));
  }
  const response = fetch(url);
  if (WebAssembly.compileStreaming) {
    try {
      return await WebAssembly.compileStreaming(response);
    } catch {
      // A server that does not say application/wasm.
    }
  }
  return WebAssembly.compile(await (await fetch(url)).arrayBuffer());
}

const instance = await WebAssembly.instantiate(await compile(), {});
const node = typeof process === "object" && process.versions?.node && typeof Buffer === "function";
const api = bind(instance.exports, simd ? "simd128" : "scalar", node ? { Buffer } : {});

export const { romanize, convert, Converter, convertStream, romanizeStream, version, implementation } = api;
export default api;
