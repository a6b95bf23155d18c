// The browser build in a real browser: Debian's Chromium, headless, drawing through SwiftShader,
// driven by puppeteer-core over its DevTools protocol, the page served from 127.0.0.1.
//   node scripts/web_test.mjs BUILD_WEB_DIR EXPECTED_LEVEL_LINES_FILE
// (a) ?headless&autoplay&levels=5 prints the same level lines as the desktop's headless run;
// (b) a touch on a ball of the gun's colour takes it (a "shot" event with balls taken), once; a
//     mouse click does too;
// (c) the first frame is drawn within 5 s of the page opening.
// Prints the figures it measured; exits 1 when a check fails.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { tmpdir } from "node:os";
import path from "node:path";

const [dir, expectedFile] = process.argv.slice(2);
if (!dir || !expectedFile) {
  console.error("usage: node scripts/web_test.mjs BUILD_WEB_DIR EXPECTED_LEVEL_LINES_FILE");
  process.exit(2);
}
const require = createRequire(path.resolve(dir, "node", "package.json"));
const puppeteer = require("puppeteer-core");
const here = path.dirname(new URL(import.meta.url).pathname);

const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures.push(what);
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The server: the same one `scripts/web --serve` runs.
const server = spawn("python3", [path.join(here, "web_serve.py"), dir], { stdio: ["ignore", "pipe", "inherit"] });
const base = await new Promise((resolve, reject) => {
  server.stdout.once("data", (d) => resolve(d.toString().trim()));
  server.once("exit", (code) => reject(new Error(`the server ended (${code})`)));
});

const profile = mkdtempSync(path.join(tmpdir(), "prismgun-chromium-"));
const args = [
  "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-gpu-sandbox", "--ignore-gpu-blocklist",
  "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
  "--disable-quic", "--disable-default-apps", "--disable-extensions", "--metrics-recording-only",
  "--autoplay-policy=user-gesture-required", "--window-size=1280,720",
];
// Chromium's sandbox refuses to start as root; anyone else keeps it.
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  userDataDir: profile,
  args,
  defaultViewport: { width: 1280, height: 720 },
});

let lastLines = [];
// Opens the page with these URL flags; the console's lines gather in `lines`.
async function open(query) {
  const page = await browser.newPage();
  const lines = [];
  lastLines = lines;
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("page error: " + e.message));
  await page.goto(base + query, { waitUntil: "load" });
  return { page, lines };
}
// The data of the first "shot" event on the console from line `from` on, or null.
function shotAfter(lines, from) {
  for (const l of lines.slice(from)) {
    if (!l.startsWith("{")) continue;
    const r = JSON.parse(l);
    if (r.type === "event" && r.name === "shot") return r.data;
  }
  return null;
}
async function waitFor(what, test, ms) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const v = await test();
    if (v) return v;
    await sleep(100);
  }
  throw new Error(`timed out after ${ms / 1000} s waiting for ${what}`);
}

try {
  // (a) five levels, headless, against the desktop's lines.
  {
    const expected = readFileSync(expectedFile, "utf8").split("\n").filter((l) => /^level \d+:/.test(l));
    const started = Date.now();
    const { page, lines } = await open("?headless&autoplay&levels=5&frame-stats");
    await waitFor("the headless run to end", () => lines.some((l) => l.startsWith("run over")), 240000);
    const got = lines.filter((l) => /^level \d+:/.test(l));
    console.log(`headless browser run: ${((Date.now() - started) / 1000).toFixed(1)} s wall for ${got.length} levels`);
    for (const l of got) console.log("  " + l);
    for (const l of lines.filter((l) => l.startsWith("frame times"))) console.log("headless " + l);
    const same = expected.length === 5 && got.length === expected.length && got.every((l, i) => l === expected[i]);
    if (!same) {
      console.log("desktop:");
      for (const l of expected) console.log("  " + l);
    }
    check(same, "five levels in the browser give the desktop's level lines");
    await page.close();
  }

  // (c) then (b): the first frame, then a touch on a ball of the gun's colour.
  {
    const { page, lines } = await open("?trace=/dev/stdout");
    const first = await waitFor("the first frame", () => page.evaluate(() => window.prismgunFirstFrame), 20000);
    console.log(`first frame: ${Math.round(first)} ms after the page opened`);
    check(first < 5000, "the first frame is drawn within 5 s");

    const box = await page.evaluate(() => {
      const r = document.getElementById("canvas").getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    await page.touchscreen.tap(box.left + box.width / 2, box.top + box.height / 2); // the start screen
    const target = await waitFor(
      "a ball of the gun's colour in view",
      () => page.evaluate(() => (Module._prismgun_find_target() ? Module.prismgunTarget : null)),
      30000,
    );
    const [x, y, w, h] = target;
    const cssX = box.left + ((x + 0.5) * box.width) / w;
    const cssY = box.top + ((h - 1 - y + 0.5) * box.height) / h;
    const before = lines.length;
    await page.touchscreen.tap(cssX, cssY);
    const shot = await waitFor("a shot event", () => shotAfter(lines, before), 5000).catch(() => null);
    console.log(`touch at (${cssX.toFixed(0)}, ${cssY.toFixed(0)}) css px: ${shot ? JSON.stringify(shot) : "no shot"}`);
    check(shot !== null && shot.taken > 0 && shot.first_hit === "ball", "a touch on a ball of the gun's colour takes it");
    // One touch, one shot: the browser's mouse events made up from the touch must not fire again.
    await sleep(1500);
    const shots = lines.slice(before).filter((l) => l.startsWith("{") && JSON.parse(l).name === "shot").length;
    check(shots === 1, `one touch fires once (${shots} shots)`);

    // The mouse: a click on a ball of the gun's colour takes it too.
    const again = await waitFor(
      "another ball of the gun's colour in view",
      () => page.evaluate(() => (Module._prismgun_find_target() ? Module.prismgunTarget : null)),
      30000,
    );
    const mx = box.left + ((again[0] + 0.5) * box.width) / again[2];
    const my = box.top + ((again[3] - 1 - again[1] + 0.5) * box.height) / again[3];
    const beforeClick = lines.length;
    await page.mouse.click(mx, my, { delay: 50 });
    const clicked = await waitFor("a shot after the click", () => shotAfter(lines, beforeClick), 5000).catch(() => null);
    console.log(`click at (${mx.toFixed(0)}, ${my.toFixed(0)}) css px: ${clicked ? JSON.stringify(clicked) : "no shot"}`);
    check(clicked !== null && clicked.taken > 0, "a click on a ball of the gun's colour takes it");
    await page.close();
  }

  // Figures (no checks): the frame times of the built-in player's play, and the download.
  {
    const { page } = await open("?autoplay");
    await waitFor("the first frame", () => page.evaluate(() => window.prismgunFirstFrame), 20000);
    await sleep(8000);
    const [frame, step] = await page.evaluate(() => [Module._prismgun_median_frame_ms(), Module._prismgun_median_step_ms()]);
    console.log(`play at 1280x720: median ${frame.toFixed(1)} ms from frame to frame, ${step.toFixed(1)} ms of it the game's own work`);
    await page.close();
  }
  let raw = 0;
  let packed = 0;
  for (const f of ["index.html", "prismgun.js", "prismgun.wasm", "prismgun.data"]) {
    const bytes = readFileSync(path.join(dir, f));
    raw += bytes.length;
    packed += gzipSync(bytes, { level: 9 }).length;
  }
  const mb = (n) => (n / 1e6).toFixed(2) + " MB";
  console.log(`download: ${mb(packed)} gzip-compressed (${mb(raw)} as built)`);
  check(packed < 8e6, "the download is under 8 MB gzip-compressed");
} catch (e) {
  check(false, e.message);
  for (const l of lastLines.slice(-15)) console.log("  console: " + l);
} finally {
  await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failures.length === 0 ? 0 : 1);
