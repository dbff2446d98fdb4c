// The web page and the README's browser example in Chromium, as a user
// drives them: the page opened from its folder (file://), text typed and a
// style picked, a Shift-JIS file dropped and a UTF-8 one chosen, the shown
// and downloaded results; a screenshot is saved. The example is served from
// a local web server with the package in node_modules.
//   node page.browser.mjs WEB-DIR PACKAGE-DIR README OUT-DIR [CHROMIUM]
import assert from "node:assert/strict";
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";
import { toShiftJis } from "./cases.mjs";

const [web, packageDir, readme, out, chromium = "/usr/bin/chromium"] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), "morvek-page-"));
const utf8 = (s) => new TextEncoder().encode(s);
const sjis = (s) => toShiftJis(utf8(s));

const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ["--no-sandbox"] });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 1100 });
  await page.goto(pathToFileURL(join(web, "index.html")).href);
  await page.waitForSelector("body[data-ready]");
  assert.equal(await page.$eval("body", (b) => b.dataset.ready), "simd128");
  const text = (id) => page.$eval(`#${id}`, (e) => e.textContent);

  // Typing: the result follows each key, and the style.
  await page.type("#text", "がっこうへ いきます。");
  assert.equal(await text("romaji"), "GAKKOHE IKIMASU。");
  await page.select("#style", "capital");
  assert.equal(await text("romaji"), "Gakkohe Ikimasu。");

  // A Shift-JIS file dropped: not valid UTF-8, so read as Shift-JIS, and
  // the download in Shift-JIS.
  const notes = sjis("きゃく　東京タワー\r\nカメラ\r\n");
  await page.evaluate((bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], "notes.txt"));
    document.getElementById("drop").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  }, [...notes]);
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("notes.txt"));
  assert.equal(await text("status"), "notes.txt: read as Shift-JIS (it is not valid UTF-8).");
  assert.equal(await text("result"), "Kyaku　東京Tawa\r\nKamera\r\n");
  const downloads = join(work, "downloads");
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  assert.equal(await text("download"), "Download notes-romaji.txt (Shift-JIS)");
  await page.click("#download");
  const saved = join(downloads, "notes-romaji.txt");
  for (let i = 0; i < 100 && !existsSync(saved); i++) await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual([...readFileSync(saved)], [...sjis("Kyaku　東京Tawa\r\nKamera\r\n")]);

  // A UTF-8 file chosen: read as UTF-8; then read as Shift-JIS, as chosen.
  const chosen = join(work, "utf8.txt");
  writeFileSync(chosen, utf8("ラーメン、ください\n"));
  await (await page.$("#file")).uploadFile(chosen);
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("utf8.txt"));
  assert.equal(await text("status"), "utf8.txt: read as UTF-8 (it is valid UTF-8).");
  assert.equal(await text("result"), "Ramen、Kudasai\n");
  await page.select("#encoding", "shift_jis");
  assert.equal(await text("status"), "utf8.txt: read as Shift-JIS, as chosen.");
  await page.select("#encoding", "auto");
  await page.screenshot({ path: join(out, "web-page.png"), fullPage: true });

  // The README's browser example, served with the package in node_modules.
  const site = join(work, "site");
  cpSync(packageDir, join(site, "node_modules", "morvek"), { recursive: true });
  const example = readFileSync(readme, "utf8").split("<!-- browser example -->\n```html\n")[1].split("\n```")[0];
  writeFileSync(join(site, "example.html"), example);
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
  const server = createServer((request, response) => {
    const path = join(site, decodeURIComponent(new URL(request.url, "http://x").pathname));
    if (!path.startsWith(site) || !existsSync(path)) return response.writeHead(404).end();
    response.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" });
    response.end(readFileSync(path));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  try {
    const pick = join(work, "pick.txt");
    writeFileSync(pick, sjis("きゃく\r\n"));
    await page.goto(`http://127.0.0.1:${server.address().port}/example.html`);
    await (await page.$("#file")).uploadFile(pick);
    await page.waitForFunction(() => document.getElementById("out").textContent !== "");
    assert.equal(await text("out"), "KYAKU\r\n");
  } finally {
    server.close();
  }
  console.log(`screenshot: ${join(out, "web-page.png")}`);
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
