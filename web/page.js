// The page: the text area converted as one types, and a dropped or chosen
// file converted in its own encoding and offered for download. morvekReady
// (morvek-page.js) is the package on its WebAssembly module.
"use strict";

const $ = (id) => document.getElementById(id);
let file = null; // { name, bytes }

// UTF-8 where the whole file decodes strictly as UTF-8, Shift-JIS otherwise.
function encodingOf(bytes) {
  try {
    new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    return "utf-8";
  } catch {
    return "shift_jis";
  }
}

function outputName(name) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? `${name.slice(0, dot)}-romaji${name.slice(dot)}` : `${name}-romaji`;
}

morvekReady.then((morvek) => {
  const style = () => $("style").value;

  const showText = () => {
    $("romaji").textContent = morvek.romanize($("text").value, { style: style() });
  };

  const showFile = () => {
    if (!file) return;
    const chosen = $("encoding").value;
    const found = encodingOf(file.bytes);
    const encoding = chosen === "auto" ? found : chosen;
    const out = morvek.convert(file.bytes, { style: style(), encoding });
    const words = encoding === "utf-8" ? "UTF-8" : "Shift-JIS";
    $("status").textContent =
      chosen !== "auto"
        ? `${file.name}: read as ${words}, as chosen.`
        : found === "utf-8"
          ? `${file.name}: read as UTF-8 (it is valid UTF-8).`
          : `${file.name}: read as Shift-JIS (it is not valid UTF-8).`;
    $("result").textContent = new TextDecoder(encoding).decode(out);
    const link = $("download");
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([out], { type: "text/plain" }));
    link.download = outputName(file.name);
    link.textContent = `Download ${link.download} (${words})`;
    link.hidden = false;
  };

  const take = async (f) => {
    if (!f) return;
    file = { name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) };
    showFile();
  };

  $("text").addEventListener("input", showText);
  $("style").addEventListener("change", () => {
    showText();
    showFile();
  });
  $("encoding").addEventListener("change", showFile);
  $("file").addEventListener("change", (e) => take(e.target.files[0]));
  const drop = $("drop");
  drop.addEventListener("dragover", (e) => {
    e.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (e) => {
    e.preventDefault();
    drop.classList.remove("over");
    take(e.dataTransfer.files[0]);
  });
  showText();
  document.body.dataset.ready = morvek.implementation;
});
