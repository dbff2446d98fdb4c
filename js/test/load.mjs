// The package under test: the folder MORVEK_PACKAGE (a staged package, as
// CMake's build makes it) or js/ after npm run build; and each of its two
// modules bound on its own, so that the scalar one runs here too: api with
// node's Buffer, as the package binds it in node (strings as UTF-16), and
// utf8Strings on another instance without it, as in a browser.
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

export const packageDir = new URL(
  process.env.MORVEK_PACKAGE ? pathToFileURL(`${process.env.MORVEK_PACKAGE}/`) : new URL("../", import.meta.url),
);

export async function loadPackage() {
  return import(new URL("index.js", packageDir));
}

export async function loadModules() {
  const { bind } = await import(new URL("core.js", packageDir));
  const modules = [];
  for (const [file, name] of [
    ["morvek.wasm", "simd128"],
    ["morvek-scalar.wasm", "scalar"],
  ]) {
    const code = readFileSync(new URL(file, packageDir));
    const { instance } = await WebAssembly.instantiate(code, {});
    const other = await WebAssembly.instantiate(code, {});
    modules.push({
      name,
      api: bind(instance.exports, name, { Buffer }),
      utf8Strings: bind(other.instance.exports, name),
      exports: instance.exports,
    });
  }
  return modules;
}
