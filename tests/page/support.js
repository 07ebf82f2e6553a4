// What the map page's tests and benchmarks share: the programs run as
// processes, captures made for them, and Debian's chromium, headless,
// driven by playwright-core, opening a page as a player would, from a file,
// with every request but that file's refused.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");

// The programs and the test data, from the environment CTest gives.
const MAP = process.env.KORVAXEN_MAP_BINARY;
const ROUTE = process.env.KORVAXEN_ROUTE_BINARY;
const TEST_DATA = process.env.KORVAXEN_TEST_DATA;

// The browser: KORVAXEN_CHROMIUM, or chromium found on PATH.
function chromiumPath() {
  if (process.env.KORVAXEN_CHROMIUM) return process.env.KORVAXEN_CHROMIUM;
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(folder, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("chromium is not on PATH: install the Debian package chromium, or set KORVAXEN_CHROMIUM");
}

// A folder of the test's own, removed when the process ends.
function scratchFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "korvaxen-page-"));
  process.on("exit", () => fs.rmSync(folder, { recursive: true, force: true }));
  return folder;
}

// Runs korvaxen-map with `args`; returns its standard error. Fails the test
// on a status other than 0.
function runMap(args) {
  const run = spawnSync(MAP, args, { encoding: "utf8", maxBuffer: 1 << 26 });
  assert.equal(run.status, 0, "korvaxen-map " + args.join(" ") + ": " + run.stderr);
  return run.stderr;
}

// What korvaxen-route says of the route from `from` to `to` of `capture`
// with `options` (["--safe"], ["--avoid", "5,6"]), in the form the page
// writes: `korvaxen-route --line`'s line, its sectors joined by " > ", one
// never displayed in parentheses, or the message of a route that cannot be
// found.
function routeLine(capture, from, to, options = []) {
  const run = spawnSync(ROUTE, ["--line", ...options, "--", capture, String(from), String(to)], {
    encoding: "utf8",
  });
  if (run.status === 1) return run.stderr.replace(/\n$/, "");
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stdout, /^[0-9()]+( > [0-9()]+)*\n$/, "korvaxen-route --line");
  return run.stdout.replace(/\n$/, "");
}

// A capture of `sectors` sectors numbered from 1, each displayed with warps
// to the sectors 1, 17 and 211 further on (around the end), the things seen
// there varying so that every kind of circle occurs, and some sectors never
// displayed that a warp leads to.
function ringCapture(file, sectors) {
  const lines = ["Command [TL=00:00:01]:[1] (?=Help)? D", ""];
  const next = (n, step) => ((n - 1 + step) % sectors) + 1;
  for (let n = 1; n <= sectors; ++n) {
    if (n % 97 === 50) continue; // never displayed: only warps lead there
    lines.push("Sector: " + n);
    if (n % 3 === 0) lines.push("Port: Dock " + n + ", Class 1 (" + ["BBS", "SBB", "BSB"][n % 3] + ")");
    if (n % 5 === 0) lines.push("Planet: World " + n + " (M)");
    if (n % 7 === 0) lines.push("Fighters in sector: " + n + " (Rogue Mercenaries) [Offensive]");
    if (n % 11 === 0) lines.push("** WARNING! SECTOR IS MINED! **");
    if (n % 13 === 0) lines.push("Other Ships:", "  Pilot " + n + ", w/ 10 ftrs, in Skiff (Scout Marauder)");
    lines.push("Warps lead to: " + [1, 17, 211].map((step) => next(n, step)).join(", "), "");
  }
  fs.writeFileSync(file, lines.join("\r\n"));
}

// A browser for a test file, and the pages it opens.
class Browser {
  // A browser whose pages have a mouse, or with `touch` a touch screen too.
  static async launch({ touch = false } = {}) {
    const browser = new Browser();
    browser.profile = fs.mkdtempSync(path.join(os.tmpdir(), "korvaxen-chromium-"));
    browser.context = await chromium.launchPersistentContext(browser.profile, {
      executablePath: chromiumPath(),
      headless: true,
      viewport: { width: 1280, height: 800 },
      hasTouch: touch,
      args: [
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    });
    return browser;
  }

  // Opens the page file `file` and waits until its map is drawn. Its
  // `problems` collect every request but the file's (each refused) and
  // every console error and uncaught exception.
  async open(file, timeout = 30000) {
    const page = await this.context.newPage();
    page.problems = [];
    const url = "file://" + path.resolve(file);
    await page.route("**/*", (route) => {
      if (route.request().url() === url) return route.continue();
      page.problems.push("request: " + route.request().url());
      return route.abort();
    });
    page.on("request", (request) => {
      if (request.url() !== url) page.problems.push("request: " + request.url());
    });
    page.on("console", (message) => {
      if (message.type() === "error") page.problems.push("console: " + message.text());
    });
    page.on("pageerror", (error) => page.problems.push("exception: " + error.message));
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]', { timeout });
    return page;
  }

  async close() {
    await this.context.close();
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// Types `number` into the field "Sector" and presses Enter.
async function search(page, number) {
  const field = page.getByRole("textbox", { name: "Sector", exact: true });
  await field.fill(String(number));
  await field.press("Enter");
}

// The details panel as a player reads it: its heading, then its text.
async function details(page) {
  const panel = page.getByRole("region", { name: /^Sector / });
  const heading = await panel.getByRole("heading").textContent();
  return heading + "\n" + (await page.locator("#details-text").textContent());
}

// Fills the route's fields and presses "Route"; returns what it writes.
async function route(page, from, to, { safe = false, avoid = "" } = {}) {
  await page.getByRole("textbox", { name: "From", exact: true }).fill(String(from));
  await page.getByRole("textbox", { name: "To", exact: true }).fill(String(to));
  await page.getByRole("checkbox", { name: "Safe", exact: true }).setChecked(safe);
  await page.getByRole("textbox", { name: "Avoid", exact: true }).fill(avoid);
  await page.getByRole("button", { name: "Route", exact: true }).click();
  return page.locator("#route-result").textContent();
}

module.exports = { MAP, ROUTE, TEST_DATA, Browser, scratchFolder, runMap, routeLine, ringCapture, search, details, route };
