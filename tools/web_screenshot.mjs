// A picture of the browser build in play, as the README shows it: Debian's headless Chromium
// (SwiftShader) opens the page, taps the start screen and, a few seconds into level 1, saves the
// page as a PNG. With URL flags (for example "?autoplay") the page plays by them and is not tapped.
//   node tools/web_screenshot.mjs BUILD_WEB_DIR OUT.png [SECONDS] [QUERY]
// Needs `bash scripts/web` and puppeteer-core in BUILD_WEB_DIR/node (bash scripts/web-test puts it
// there).
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, renameSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const [dir, out, secondsArg, query] = process.argv.slice(2);
if (!dir || !out) {
  console.error("usage: node tools/web_screenshot.mjs BUILD_WEB_DIR OUT.png [SECONDS] [QUERY]");
  process.exit(2);
}
const seconds = Number(secondsArg ?? 4);
const require = createRequire(path.resolve(dir, "node", "package.json"));
const puppeteer = require("puppeteer-core");
const here = path.dirname(new URL(import.meta.url).pathname);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = spawn("python3", [path.join(here, "..", "scripts", "web_serve.py"), dir], {
  stdio: ["ignore", "pipe", "inherit"],
});
const base = await new Promise((resolve, reject) => {
  server.stdout.once("data", (d) => resolve(d.toString().trim()));
  server.once("exit", (code) => reject(new Error(`the server ended (${code})`)));
});
const profile = mkdtempSync(path.join(tmpdir(), "prismgun-chromium-"));
const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
  "--no-first-run", "--disable-extensions", "--window-size=1280,720"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  userDataDir: profile,
  args,
  defaultViewport: { width: 1280, height: 720 },
});
let code = 0;
try {
  const page = await browser.newPage();
  await page.goto(base + (query ?? ""), { waitUntil: "load" });
  const until = Date.now() + 20000;
  while (!(await page.evaluate(() => window.prismgunFirstFrame)) && Date.now() < until) await sleep(100);
  if (!query) await page.mouse.click(640, 360); // the start screen
  await sleep(seconds * 1000);
  // Written beside its place and renamed, so a failed run leaves no half picture.
  const temp = out + ".part.png";
  await page.screenshot({ path: temp });
  renameSync(temp, out);
  console.log(`written: ${out}`);
} catch (e) {
  console.error(`tools/web_screenshot.mjs: ${e.message}`);
  code = 1;
} finally {
  await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(code);
