// The map page of small hand-made captures in headless chromium, used as a
// player uses it: opened from its file with the network refused, searched,
// clicked, asked for routes (each equal to korvaxen-route's) and for the
// sectors around one (equal to korvaxen-map --around's part of the map).
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const { TEST_DATA, Browser, scratchFolder, runMap, routeLine, search, details, route } = require("./support.js");

const PAGE_CAPTURE = path.join(TEST_DATA, "page.cap");
const ROUTES = path.join(TEST_DATA, "routes.cap");
const scratch = scratchFolder();
let browser;

before(async () => {
  browser = await Browser.launch();
});
after(async () => {
  await browser.close();
});

function pageOf(capture, name, options = []) {
  const file = path.join(scratch, name);
  runMap([...options, capture, file]);
  return file;
}

// The sectors of a DOT map, in ascending number.
function dotSectors(file) {
  const numbers = [];
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    const found = /^ {2}"?([0-9]+)"? \[/.exec(line) || /^ {2}"?([0-9]+)"?;$/.exec(line);
    if (found) numbers.push(Number(found[1]));
  }
  return numbers.sort((a, b) => a - b);
}

test("the page opens from its file with every request refused, and its legend counts the capture", async () => {
  const page = await browser.open(pageOf(PAGE_CAPTURE, "page.html"));
  assert.equal(await page.locator("#legend-heading").textContent(), "Known sectors and warps");
  assert.equal(await page.locator("#legend-counts").textContent(), "6 sectors known, 1 more that a warp leads to, 9 warps");
  assert.equal(await page.title(), "Known sectors and warps");
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("the page of an empty capture opens and says that no sector was displayed", async () => {
  const page = await browser.open(pageOf(path.join(TEST_DATA, "empty.cap"), "empty.html"));
  assert.equal(await page.locator("#legend-counts").textContent(), "0 sectors known, 0 more that a warp leads to, 0 warps");
  await search(page, 5);
  assert.equal(await page.locator("#search-message").textContent(), "Sector 5 has never been displayed.");
  assert.equal(await route(page, 5, 6), "No known route from 5 to 6: sectors 5 and 6 have never been displayed.");
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("the sample's page in examples/ opens and finds a sector", async () => {
  const page = await browser.open(path.join(__dirname, "..", "..", "examples", "sample-map.html"));
  await search(page, 88);
  assert.equal(await page.getByRole("region", { name: /^Sector / }).getByRole("heading").textContent(), "Sector 88");
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("search shows a sector's details word for word, centred and marked", async () => {
  const page = await browser.open(pageOf(PAGE_CAPTURE, "search.html"));
  const cases = [
    [1, [
      "Sector 1",
      "Port: Café Nova, Class 2 (BSB)",
      "Planet: Dust │ Bowl (L)",
      "Fighters in sector: 12 (yours) [Defensive]",
      "Other Ships:",
      "  Ada Quill, w/ 10 ftrs, in Kite (Scout Marauder)",
      "  Bo Renn, w/ 5 ftrs, in Moth (Merchant Cruiser)",
      "Warps to: 2, 3, 2, (7777)",
      "Warps from: 2, 3",
    ]],
    [2, ["Sector 2", "Fighters in sector: 400 (Iron Pact) [Offensive]", "Mined", "Warps to: 1, 3", "Warps from: 1"]],
    [3, ["Sector 3", "Port: ", "Warps to: 4, 1", "Warps from: 1, 2, 6"]],
    [4, ["Sector 4", "Warps to: none", "Warps from: 3, 6"]],
    [5, ["Sector 5", "Planet: Lonely (O)", "Warps to: none", "Warps from: none"]],
    [6, ["Sector 6", "Fighters in sector: 30 (belong to your Corp) [Toll]", "Warps to: 3, 4", "Warps from: none"]],
    ["0006", ["Sector 6", "Fighters in sector: 30 (belong to your Corp) [Toll]", "Warps to: 3, 4", "Warps from: none"]],
    [7777, ["Sector 7777", "Never displayed: only a warp leads there", "Warps from: 1"]],
  ];
  const box = await page.locator("#map").boundingBox();
  for (const [number, lines] of cases) {
    await search(page, number);
    assert.equal(await details(page), lines.join("\n"), "sector " + number);
    assert.equal(await page.locator("#search-message").textContent(), "");
    // Centred in the room right of the panels, where the page put it.
    const at = await page.evaluate((n) => window.korvaxenMap.at(n), Number(number));
    assert.ok(Math.abs(at.y - (box.y + box.height / 2)) < 2, "sector " + number + " centred: " + JSON.stringify(at));
    assert.deepEqual(await page.evaluate(() => window.korvaxenMap.marked()), [Number(number)]);
  }
  const messages = [
    ["8", "Sector 8 has never been displayed."],
    ["65535", "Sector 65535 has never been displayed."],
    ["0", '"0" is not a whole number from 1 to 65535.'],
    ["65536", '"65536" is not a whole number from 1 to 65535.'],
    ["x", '"x" is not a whole number from 1 to 65535.'],
    ["+5", '"+5" is not a whole number from 1 to 65535.'],
    ["", '"" is not a whole number from 1 to 65535.'],
  ];
  for (const [word, message] of messages) {
    await search(page, word);
    assert.equal(await page.locator("#search-message").textContent(), message, "search for " + JSON.stringify(word));
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("a click or a tap at a sector's drawn place shows its details", async () => {
  const page = await browser.open(pageOf(PAGE_CAPTURE, "click.html"));
  for (const number of [2, 7777, 5]) {
    await page.getByRole("button", { name: "Fit", exact: true }).click();
    const at = await page.evaluate((n) => window.korvaxenMap.at(n), number);
    await page.mouse.click(at.x, at.y);
    assert.equal(await page.getByRole("region", { name: /^Sector / }).getByRole("heading").textContent(), "Sector " + number);
  }
  // A press that drags the map is no click.
  await page.getByRole("button", { name: "Fit", exact: true }).click();
  const at = await page.evaluate(() => window.korvaxenMap.at(1));
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.mouse.move(at.x + 60, at.y + 40, { steps: 5 });
  await page.mouse.up();
  assert.equal(await page.getByRole("region", { name: /^Sector / }).getByRole("heading").textContent(), "Sector 5");
  const moved = await page.evaluate(() => window.korvaxenMap.at(1));
  assert.deepEqual([Math.round(moved.x - at.x), Math.round(moved.y - at.y)], [60, 40]);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("a tap shows a sector's details, and two fingers pinch the map larger", async () => {
  const touch = await Browser.launch({ touch: true });
  const page = await touch.open(pageOf(PAGE_CAPTURE, "touch.html"));
  const at = await page.evaluate(() => window.korvaxenMap.at(3));
  await page.touchscreen.tap(at.x, at.y);
  assert.equal(await page.getByRole("region", { name: /^Sector / }).getByRole("heading").textContent(), "Sector 3");
  const spread = () => page.evaluate(() => {
    const a = window.korvaxenMap.at(1), b = window.korvaxenMap.at(4);
    return Math.hypot(a.x - b.x, a.y - b.y);
  });
  const before = await spread();
  const cdp = await page.context().newCDPSession(page);
  const fingers = (apart) => [{ x: 800 - apart, y: 400, id: 0 }, { x: 800 + apart, y: 400, id: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: fingers(50) });
  for (let apart = 60; apart <= 100; apart += 10) {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: fingers(apart) });
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  // The fingers went from 100 to 200 pixels apart: the map is twice as large.
  assert.ok(Math.abs((await spread()) / before - 2) < 0.05, `${before} to ${await spread()}`);
  assert.deepEqual(page.problems, []);
  await touch.close();
});

test("the buttons zoom about the middle and Fit shows every sector", async () => {
  const page = await browser.open(pageOf(PAGE_CAPTURE, "zoom.html"));
  const spread = () => page.evaluate(() => {
    const a = window.korvaxenMap.at(1), b = window.korvaxenMap.at(4);
    return Math.hypot(a.x - b.x, a.y - b.y);
  });
  const fitted = await spread();
  await page.getByRole("button", { name: "+", exact: true }).click();
  assert.ok(Math.abs((await spread()) / fitted - 1.5) < 0.01);
  await page.getByRole("button", { name: "−", exact: true }).click();
  await page.getByRole("button", { name: "−", exact: true }).click();
  assert.ok(Math.abs((await spread()) / fitted - 1 / 1.5) < 0.01);
  await page.getByRole("button", { name: "Fit", exact: true }).click();
  assert.ok(Math.abs((await spread()) / fitted - 1) < 0.01);
  // The keys on the map: + zooms in, an arrow moves the map, 0 fits it.
  await page.locator("#map").focus();
  await page.keyboard.press("+");
  assert.ok(Math.abs((await spread()) / fitted - 1.5) < 0.01);
  const before = await page.evaluate(() => window.korvaxenMap.at(1));
  await page.keyboard.press("ArrowLeft");
  const after = await page.evaluate(() => window.korvaxenMap.at(1));
  assert.deepEqual([Math.round(after.x - before.x), Math.round(after.y - before.y)], [80, 0]);
  await page.keyboard.press("0");
  assert.ok(Math.abs((await spread()) / fitted - 1) < 0.01);
  const box = await page.locator("#map").boundingBox();
  for (const number of [1, 2, 3, 4, 5, 6, 7777]) {
    const at = await page.evaluate((n) => window.korvaxenMap.at(n), number);
    assert.ok(at.x > box.x && at.x < box.x + box.width && at.y > box.y && at.y < box.y + box.height, "sector " + number);
  }
  await page.close();
});

test("routes are korvaxen-route's: the same sectors and the same messages", async () => {
  const page = await browser.open(pageOf(ROUTES, "routes.html"));
  const cases = [
    [10, 50, {}],
    [10, 60, {}], // to a sector never displayed
    [200, 240, {}], // the first of two ways of one length
    [300, 330, {}], // fewer warps, listed later
    [400, 490, {}],
    [400, 490, { safe: true }],
    [400, 490, { avoid: "410,420" }],
    [400, 490, { avoid: "410, 420" }],
    [400, 490, { safe: true, avoid: "440" }], // every way passes a sector to avoid
    [10, 10, {}],
    [330, 10, {}], // a dead end: no way
    [10, 61, {}], // never displayed, and no warp leads there
    [61, 10, {}],
    [61, 62, {}],
    [61, 61, {}],
    [60, 10, {}], // a start that only a warp leads to
    [10, 80, {}], // known from a scout report
  ];
  for (const [from, to, options] of cases) {
    const words = [];
    if (options.safe) words.push("--safe");
    if (options.avoid) words.push("--avoid", options.avoid.replace(/ /g, ""));
    const expected = routeLine(ROUTES, from, to, words);
    assert.equal(await route(page, from, to, options), expected, `route ${from} ${to} ${JSON.stringify(options)}`);
  }
  const mistakes = [
    [["x", 10, {}], '"x" is not a whole number from 1 to 65535.'],
    [[10, "65536", {}], '"65536" is not a whole number from 1 to 65535.'],
    [[10, 50, { avoid: "5,,6" }], '"" is not a whole number from 1 to 65535.'],
    [[10, 50, { avoid: "5,y" }], '"y" is not a whole number from 1 to 65535.'],
  ];
  for (const [[from, to, options], message] of mistakes) {
    assert.equal(await route(page, from, to, options), message);
  }
  // The route drawn is the one written.
  await route(page, 10, 60);
  assert.deepEqual(await page.evaluate(() => window.korvaxenMap.route()), [10, 40, 60]);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("every pair of the capture's sectors routes as korvaxen-route does, plain and safe", async () => {
  const page = await browser.open(pageOf(ROUTES, "pairs.html"));
  const numbers = await page.evaluate(() => window.korvaxenMap.numbers());
  numbers.push(61); // never displayed, and no warp leads there
  const pairs = [];
  for (const from of numbers) for (const to of numbers) pairs.push([from, to]);
  for (const safe of [false, true]) {
    const got = await page.evaluate(async ({ pairs, safe }) => {
      const field = (id) => document.getElementById(id);
      field("route-safe").checked = safe;
      field("route-avoid").value = "";
      const lines = [];
      for (const [from, to] of pairs) {
        field("route-from").value = from;
        field("route-to").value = to;
        field("route-button").click();
        lines.push(field("route-result").textContent);
      }
      return lines;
    }, { pairs, safe });
    pairs.forEach(([from, to], n) => {
      assert.equal(got[n], routeLine(ROUTES, from, to, safe ? ["--safe"] : []), `route ${from} ${to}${safe ? " safe" : ""}`);
    });
  }
  await page.close();
});

test("Around marks the sectors that korvaxen-map --around draws", async () => {
  const page = await browser.open(pageOf(ROUTES, "around.html"));
  for (const [centre, within] of [[10, 1], [10, 2], [50, 3], [400, 1], [60, 2]]) {
    await search(page, centre);
    await page.getByRole("spinbutton", { name: "Around", exact: true }).fill(String(within));
    await page.getByRole("button", { name: "Around", exact: true }).click();
    const dot = path.join(scratch, `around-${centre}-${within}.dot`);
    if (centre === 60) {
      // --around needs a sector with a record; the page marks around any.
      assert.deepEqual(await page.evaluate(() => window.korvaxenMap.around()), [10, 40, 60]);
      continue;
    }
    runMap(["--around", String(centre), "--within", String(within), ROUTES, dot]);
    const expected = dotSectors(dot);
    assert.deepEqual(await page.evaluate(() => window.korvaxenMap.around()), expected, `around ${centre} within ${within}`);
    const others = expected.length - 1;
    assert.equal(await page.locator("#around-result").textContent(),
      `${others} ${others === 1 ? "sector" : "sectors"} at most ${within} ${within === 1 ? "warp" : "warps"} from sector ${centre}`);
  }
  await page.getByRole("spinbutton", { name: "Around", exact: true }).fill("51");
  await page.getByRole("button", { name: "Around", exact: true }).click();
  assert.equal(await page.locator("#around-result").textContent(), '"51" is not a whole number from 1 to 50.');
  // "Route from here" and "Route to here" take the sector shown.
  await search(page, 400);
  await page.getByRole("button", { name: "Route from here", exact: true }).click();
  await search(page, 490);
  await page.getByRole("button", { name: "Route to here", exact: true }).click();
  assert.equal(await page.locator("#route-result").textContent(), routeLine(ROUTES, 400, 490));
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("a part of the map holds its sectors only, and says so of the others", async () => {
  const page = await browser.open(pageOf(ROUTES, "part.html", ["--around", "10", "--within", "1"]));
  assert.equal(await page.locator("#legend-heading").textContent(), "Known sectors within 1 warp of sector 10");
  assert.deepEqual(await page.evaluate(() => window.korvaxenMap.numbers()), [5, 10, 20, 30, 40, 90]);
  await search(page, 50);
  assert.equal(await page.locator("#search-message").textContent(), "Sector 50 is not on this map.");
  await search(page, 61);
  assert.equal(await page.locator("#search-message").textContent(), "Sector 61 is not on this map.");
  await search(page, 40);
  assert.equal(await details(page), ["Sector 40", "Planet: Quarry (L)", "Warps to: (60)", "Warps from: 10", "Warps lead on beyond this map"].join("\n"));
  assert.equal(await route(page, 10, 60), "Sector 60 is not on this map.");
  assert.equal(await route(page, 5, 40), "5 > 10 > 40");
  assert.equal(await route(page, 20, 10), "No known route from 20 to 10: no chain of known warps leads from 20 to 10.");
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("a page of --route shows the route and its ends in the fields", async () => {
  const page = await browser.open(pageOf(ROUTES, "route.html", ["--route", "400", "490", "--safe"]));
  assert.equal(await page.locator("#route-result").textContent(), routeLine(ROUTES, 400, 490, ["--safe"]));
  assert.equal(await page.getByRole("textbox", { name: "From", exact: true }).inputValue(), "400");
  assert.equal(await page.getByRole("textbox", { name: "To", exact: true }).inputValue(), "490");
  assert.deepEqual(await page.evaluate(() => window.korvaxenMap.route()), [400, 430, 440, 450, 490]);
  await page.close();
});

// The page of the build without Graphviz: the same page without the
// picture's centres, which lays the map out in the browser.
function withoutCentres(file, out) {
  const html = fs.readFileSync(file, "utf8");
  const found = /(<script type="application\/octet-stream" id="map-data">)([^<]*)(<\/script>)/.exec(html);
  const [data] = JSON.parse(zlib.inflateSync(Buffer.from(found[2], "base64")).toString("utf8"));
  const packed = zlib.deflateSync(Buffer.from(JSON.stringify([data, null]))).toString("base64");
  fs.writeFileSync(out, html.slice(0, found.index) + found[1] + packed + found[3] + html.slice(found.index + found[0].length));
}

test("a page without the picture's centres lays the map out in the browser", async () => {
  const file = path.join(scratch, "laid-out-here.html");
  withoutCentres(pageOf(ROUTES, "with-centres.html"), file);
  const page = await browser.open(file);
  const numbers = await page.evaluate(() => window.korvaxenMap.numbers());
  const places = await page.evaluate((all) => all.map((n) => window.korvaxenMap.at(n)), numbers);
  const box = await page.locator("#map").boundingBox();
  // Every sector in view, no two on one place.
  for (let i = 0; i < places.length; ++i) {
    assert.ok(places[i].x > box.x && places[i].x < box.x + box.width && places[i].y > box.y && places[i].y < box.y + box.height, "sector " + numbers[i]);
    for (let j = 0; j < i; ++j) {
      assert.ok(Math.hypot(places[i].x - places[j].x, places[i].y - places[j].y) > 5, `sectors ${numbers[i]} and ${numbers[j]}`);
    }
  }
  await page.mouse.click(places[0].x, places[0].y);
  assert.equal(await page.getByRole("region", { name: /^Sector / }).getByRole("heading").textContent(), "Sector " + numbers[0]);
  assert.equal(await route(page, 400, 490, { safe: true }), routeLine(ROUTES, 400, 490, ["--safe"]));
  assert.deepEqual(page.problems, []);
  await page.close();
});
