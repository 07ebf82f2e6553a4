// The map page of a large capture in headless chromium: KORVAXEN_PAGE_SECTORS
// sectors (a week's game of 3000, or a full universe of 65535) of a ring
// capture (support.js). The page opens, the search answers and a route is
// korvaxen-route's.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { Browser, scratchFolder, runMap, ringCapture, routeLine, search, details, route } = require("./support.js");

const SECTORS = Number(process.env.KORVAXEN_PAGE_SECTORS || 3000);
const scratch = scratchFolder();
let browser;

before(async () => {
  browser = await Browser.launch();
});
after(async () => {
  await browser.close();
});

test(`the page of ${SECTORS} sectors opens, finds a sector and a route`, async () => {
  const capture = path.join(scratch, "ring.cap");
  ringCapture(capture, SECTORS);
  const file = path.join(scratch, "ring.html");
  runMap([capture, file]);
  const page = await browser.open(file, 120000);
  const known = SECTORS - Math.floor((SECTORS + 47) / 97);
  assert.match(await page.locator("#legend-counts").textContent(), new RegExp(`^${known} sectors known, ${SECTORS - known} more`));
  const number = SECTORS - 3;
  await search(page, number);
  const next = (step) => ((number - 1 + step) % SECTORS) + 1;
  const lines = (await details(page)).split("\n");
  assert.equal(lines[0], "Sector " + number);
  assert.ok(lines.includes("Warps to: " + [1, 17, 211].map(next).join(", ")), lines.join("\n"));
  const far = Math.floor(SECTORS / 2);
  assert.equal(await route(page, 2, far, { safe: true }), routeLine(capture, 2, far, ["--safe"]));
  assert.deepEqual(page.problems, []);
  await page.close();
});
