// The map page's speed in headless chromium (its software renderer), for
// bench/page_bench.sh:
//
//   node page_bench.js PAGE NUMBER [ROUNDS]
//
// opens PAGE from its file ROUNDS times (default 3) and prints, as one JSON
// line, the best and every round's time from the start of the opening until
// the details of sector NUMBER, searched for as soon as the field takes it,
// are shown; then, once, the intervals between the frames that
// requestAnimationFrame gives the page while the mouse pans the whole map,
// zooms in with the wheel, pans, and zooms out again: their 50th and 90th
// percentiles and the longest, in milliseconds.
"use strict";

const { performance } = require("node:perf_hooks");
const { Browser } = require("./support.js");

const [file, number, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText || 3);

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function searchTime(browser) {
  const started = performance.now();
  const page = await browser.context.newPage();
  await page.goto("file://" + require("node:path").resolve(file));
  const field = page.getByRole("textbox", { name: "Sector", exact: true });
  // The page takes a search once its map is there.
  await page.waitForSelector('body[data-ready="true"]', { timeout: 120000 });
  await field.fill(number);
  await field.press("Enter");
  await page.getByRole("heading", { name: "Sector " + number, exact: true }).waitFor({ timeout: 120000 });
  const seconds = (performance.now() - started) / 1000;
  return { page, seconds };
}

async function frameIntervals(page) {
  await page.getByRole("button", { name: "Fit", exact: true }).click();
  // The bitmap of a large map is drawn after the first frame.
  await page.waitForTimeout(2000);
  await page.evaluate(() => {
    window.benchFrames = [];
    const tick = (time) => {
      window.benchFrames.push(time);
      if (!window.benchDone) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const mouse = page.mouse;
  const pan = async (dx, dy) => {
    await mouse.move(800, 400);
    await mouse.down();
    await mouse.move(800 + dx, 400 + dy, { steps: 60 });
    await mouse.up();
  };
  const wheel = async (dy, times) => {
    await mouse.move(800, 400);
    for (let i = 0; i < times; ++i) {
      await mouse.wheel(0, dy);
      await page.waitForTimeout(16);
    }
  };
  await pan(250, 120);
  await wheel(-120, 25);
  await pan(-300, -150);
  await wheel(120, 25);
  const times = await page.evaluate(() => {
    window.benchDone = true;
    return window.benchFrames;
  });
  const intervals = [];
  for (let i = 1; i < times.length; ++i) intervals.push(times[i] - times[i - 1]);
  intervals.sort((a, b) => a - b);
  return {
    frames: intervals.length,
    p50: percentile(intervals, 50),
    p90: percentile(intervals, 90),
    longest: intervals[intervals.length - 1],
  };
}

(async () => {
  const browser = await Browser.launch();
  const searches = [];
  let last = null;
  for (let round = 0; round < rounds; ++round) {
    if (last) await last.close();
    const { page, seconds } = await searchTime(browser);
    searches.push(seconds);
    last = page;
  }
  const frames = await frameIntervals(last);
  await browser.close();
  console.log(JSON.stringify({ search: Math.min(...searches), searches, ...frames }));
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
