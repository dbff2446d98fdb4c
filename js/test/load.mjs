// The package under test: the folder MORVEK_PACKAGE (a staged package, as
// CMake's build makes it) or js/ after npm run build; and each of its two
// modules bound on its own, so that the scalar one runs here too.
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
    const { instance } = await WebAssembly.instantiate(readFileSync(new URL(file, packageDir)), {});
    modules.push({ name, api: bind(instance.exports, name), exports: instance.exports });
  }
  return modules;
}
