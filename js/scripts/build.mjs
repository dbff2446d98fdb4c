// npm run build: the two WebAssembly modules, made from the library's
// sources by CMake's wasm preset (clang 14 for wasm32-wasi, wasm-opt), and
// copied beside the package's code with the licence.
import { execFileSync } from "node:child_process";
import { copyFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../../", import.meta.url));
for (const args of [["--preset", "wasm"], ["--build", "--preset", "wasm"]]) {
  execFileSync("cmake", args, { cwd: root, stdio: "inherit" });
}
for (const file of ["build-wasm/js/morvek.wasm", "build-wasm/js/morvek-scalar.wasm", "LICENSE"]) {
  copyFileSync(new URL(file, `file://${root}`), new URL(`../${file.split("/").pop()}`, import.meta.url));
}
