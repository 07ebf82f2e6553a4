// The map page of korvaxen-map: the sectors and warps of a capture drawn on
// a canvas, with pan and zoom (d3-zoom), the sector under the pointer found
// with a quadtree (d3-quadtree), search, a sector's details, korvaxen-route's
// route search and the sectors around a sector. Everything it knows comes
// from the data that the program wrote into the page (the element
// #map-data: JSON, compressed, in base64).
"use strict";

(function () {
  const RADIUS = 18; // a circle of 36 points, as the picture draws it
  const CENTRE_RADIUS = 27;
  const MARK_COLOUR = "#000000";
  const AROUND_COLOUR = "#f0c400";
  const EDGE_COLOUR = "#505050";
  const PASSING_COLOUR = "#d8d8d8"; // a line through the view
  const FAR_COLOUR = "#a8a8a8"; // a line from the view to far away
  // The most lines drawn in one frame, and in one frame of a moving map.
  const MOST_LINES = 20000;
  const MOVING_LINES = 8000;
  const MOST_SECTOR = 65535;

  // Bits of data.flags and of the edges' third numbers (page_data.h).
  const KNOWN = 1, PORT = 2, PLANET = 4, FIGHTERS = 8, PLAYERS_FIGHTERS = 16, SHIPS = 32,
    MINED = 64, DANGEROUS = 128, CENTRE = 256, BEYOND = 1024;
  const BOTH_WAYS = 1, TO_UNKNOWN = 2;

  const canvas = document.getElementById("map");
  const context = canvas.getContext("2d");
  const $ = (id) => document.getElementById(id);

  let data = null;
  let count = 0;
  let xs = null, ys = null; // the centres, in points, y downwards
  let indexOf = null; // Int32Array by sector number: the index, or -1 when the page does not hold it
  let tree = null; // d3.quadtree of the indexes
  let transform = d3.zoomIdentity;
  let zoom = null;
  let moving = false;
  let marked = -1; // the index found or clicked
  let around = null; // Uint8Array by index: within K warps of the marked sector
  let route = []; // indexes from the first to the last
  let linesHidden = false; // the last frame had too many lines in view to draw
  let pending = false;
  let laying = false; // the force layout runs

  function say(id, text) {
    $(id).textContent = text;
  }

  // --- The data ---------------------------------------------------------

  async function unpack() {
    const text = $("map-data").textContent.trim();
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
    return JSON.parse(await new Response(stream).text());
  }

  const known = (i) => (data.flags[i] & KNOWN) !== 0;

  // The number as a warp's list shows it: a sector never displayed in
  // parentheses.
  function shown(number) {
    const i = indexOf[number];
    const never = i >= 0 ? !known(i) : false;
    return never ? "(" + number + ")" : String(number);
  }

  // The whole number that `text` spells from 1 to 65535, or null: digits
  // only, leading zeros allowed, as the companions read a sector number.
  function sectorNumber(text) {
    if (!/^[0-9]+$/.test(text)) return null;
    const value = Number(text.replace(/^0+(?=[0-9])/, ""));
    return value >= 1 && value <= MOST_SECTOR ? value : null;
  }

  const notANumber = (text) => '"' + text + '" is not a whole number from 1 to 65535.';

  function notHeld(number) {
    return data.whole
      ? "Sector " + number + " has never been displayed."
      : "Sector " + number + " is not on this map.";
  }

  // --- The route, as korvaxen-route finds it ------------------------------

  // The sectors whose warps the search follows: those with a record.
  // Follows each warp to a sector the page holds once, in the order the
  // capture listed them; passes no sector of `avoid` but the start.
  function searchWarps(start, avoid) {
    const cameFrom = new Uint32Array(MOST_SECTOR + 1);
    cameFrom[start] = start;
    const reached = [start];
    for (let next = 0; next < reached.length; ++next) {
      const number = reached[next];
      if (next > 0 && avoid[number]) continue;
      const i = indexOf[number];
      if (i < 0 || !known(i)) continue;
      for (const warp of data.warps[i]) {
        const target = Math.abs(warp);
        if (indexOf[target] < 0) continue;
        if (cameFrom[target] !== 0) continue;
        cameFrom[target] = number;
        reached.push(target);
      }
    }
    return cameFrom;
  }

  function wayTo(cameFrom, start, number) {
    const way = [];
    for (; number !== start; number = cameFrom[number]) way.push(number);
    way.push(start);
    return way.reverse();
  }

  function noRoute(problem, from, to) {
    let line = "No known route from " + from + " to " + to + ": ";
    if (problem === "from") {
      line += "sector " + from + " has never been displayed.";
    } else if (problem === "to") {
      line += "sector " + to + " has never been displayed, and no known warp leads to it.";
    } else if (problem === "both") {
      line += from === to
        ? "sector " + from + " has never been displayed."
        : "sectors " + from + " and " + to + " have never been displayed.";
    } else if (problem === "none") {
      line += "no chain of known warps leads from " + from + " to " + to + ".";
    } else {
      line += "every chain of known warps from " + from + " to " + to + " passes a sector to avoid.";
    }
    return line;
  }

  // The route from `from` to `to`: {sectors} or {message}.
  function findRoute(from, to, named, safe) {
    if (!data.whole) {
      for (const number of [from, to]) {
        if (indexOf[number] < 0) return { message: notHeld(number) };
      }
    }
    const fromKnown = indexOf[from] >= 0 && known(indexOf[from]);
    // On the whole map the page holds exactly the sectors with a record and
    // those that a warp leads to.
    const toKnown = indexOf[to] >= 0;
    if (!fromKnown || !toKnown) {
      const problem = !fromKnown && !toKnown ? "both" : !fromKnown ? "from" : "to";
      return { message: noRoute(problem, from, to) };
    }
    const avoid = new Uint8Array(MOST_SECTOR + 1);
    let any = false;
    for (const number of named) {
      avoid[number] = 1;
      any = true;
    }
    if (safe) {
      for (let i = 0; i < count; ++i) {
        if (data.flags[i] & DANGEROUS) {
          avoid[data.number[i]] = 1;
          any = true;
        }
      }
    }
    const cameFrom = searchWarps(from, avoid);
    if (cameFrom[to] !== 0) return { sectors: wayTo(cameFrom, from, to) };
    const anyWay = any && searchWarps(from, new Uint8Array(MOST_SECTOR + 1))[to] !== 0;
    return { message: noRoute(anyWay ? "avoided" : "none", from, to) };
  }

  function runRoute() {
    const words = [$("route-from").value.trim(), $("route-to").value.trim()];
    const ends = [];
    for (const word of words) {
      const number = sectorNumber(word);
      if (number === null) return showRoute([], notANumber(word));
      ends.push(number);
    }
    const named = [];
    const avoidText = $("route-avoid").value.trim();
    if (avoidText !== "") {
      // Every piece between commas, the empty ones too, as --avoid reads them.
      for (const piece of avoidText.split(",")) {
        const number = sectorNumber(piece.trim());
        if (number === null) return showRoute([], notANumber(piece.trim()));
        named.push(number);
      }
    }
    const found = findRoute(ends[0], ends[1], named, $("route-safe").checked);
    if (found.message) return showRoute([], found.message);
    const line = found.sectors.map(shown).join(" > ");
    showRoute(found.sectors.map((n) => indexOf[n]), line);
    showAll(route);
  }

  function showRoute(indexes, text) {
    route = indexes;
    say("route-result", text);
    redraw();
  }

  // --- Around ---------------------------------------------------------------

  // For each index, the indexes whose warps lead to it, ascending by number.
  let sources = null;
  function warpsBack() {
    if (sources) return sources;
    sources = Array.from({ length: count }, () => []);
    // The data's sectors with records come in ascending number first.
    for (let i = 0; i < count; ++i) {
      if (!known(i)) continue;
      for (const warp of data.warps[i]) {
        const j = indexOf[Math.abs(warp)];
        if (j < 0) continue;
        const list = sources[j];
        if (list.length === 0 || list[list.length - 1] !== i) list.push(i);
      }
    }
    return sources;
  }

  // The indexes at most `within` warps from index `start`, a warp counted
  // whichever way it leads, as --around counts them.
  function near(start, within) {
    const back = warpsBack();
    const reached = new Uint8Array(count);
    reached[start] = 1;
    let frontier = [start];
    for (let step = 0; step < within && frontier.length > 0; ++step) {
      const next = [];
      const reach = (j) => {
        if (j >= 0 && !reached[j]) {
          reached[j] = 1;
          next.push(j);
        }
      };
      for (const i of frontier) {
        if (known(i)) for (const warp of data.warps[i]) reach(indexOf[Math.abs(warp)]);
        for (const j of back[i]) reach(j);
      }
      frontier = next;
    }
    return reached;
  }

  function runAround() {
    if (marked < 0) return;
    const word = $("around-within").value.trim();
    const within = /^[0-9]+$/.test(word) ? Number(word) : NaN;
    if (!(within >= 1 && within <= 50)) {
      say("around-result", '"' + word + '" is not a whole number from 1 to 50.');
      return;
    }
    around = near(marked, within);
    let reached = 0;
    for (let i = 0; i < count; ++i) reached += around[i];
    const others = reached - 1;
    say("around-result", others + (others === 1 ? " sector" : " sectors") + " at most " + within +
      (within === 1 ? " warp" : " warps") + " from sector " + data.number[marked]);
    const shownIndexes = [];
    for (let i = 0; i < count; ++i) if (around[i]) shownIndexes.push(i);
    showAll(shownIndexes);
    redraw();
  }

  // --- Details ----------------------------------------------------------------

  function detailsText(i) {
    const lines = [];
    if (!known(i)) {
      lines.push("Never displayed: only a warp leads there");
    } else {
      if (data.port[i] !== null) lines.push("Port: " + data.port[i]);
      if (data.planet[i] !== null) lines.push("Planet: " + data.planet[i]);
      if (data.fighters[i] !== null) lines.push("Fighters in sector: " + data.fighters[i]);
      if (data.flags[i] & MINED) lines.push("Mined");
      if (data.ships[i].length > 0) {
        lines.push("Other Ships:");
        for (const ship of data.ships[i]) lines.push(ship);
      }
      const warps = data.warps[i].map((w) => (w < 0 ? "(" + -w + ")" : String(w)));
      lines.push("Warps to: " + (warps.length > 0 ? warps.join(", ") : "none"));
    }
    const from = warpsBack()[i].map((j) => data.number[j]);
    lines.push("Warps from: " + (from.length > 0 ? from.join(", ") : "none"));
    if (data.flags[i] & BEYOND) lines.push("Warps lead on beyond this map");
    return lines.join("\n");
  }

  function showDetails(i) {
    marked = i;
    around = null;
    say("around-result", "");
    $("details").hidden = false;
    say("details-heading", "Sector " + data.number[i]);
    say("details-text", detailsText(i));
    redraw();
  }

  // --- Search -----------------------------------------------------------------

  function runSearch() {
    const word = $("search").value.trim();
    const number = sectorNumber(word);
    if (number === null) return say("search-message", notANumber(word));
    const i = indexOf[number];
    if (i < 0) return say("search-message", notHeld(number));
    say("search-message", "");
    showDetails(i);
    centreOn(i);
  }

  // --- The view -----------------------------------------------------------------

  function size() {
    return { width: canvas.clientWidth, height: canvas.clientHeight };
  }

  function bounds(indexes) {
    let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
    for (const i of indexes) {
      left = Math.min(left, xs[i]);
      right = Math.max(right, xs[i]);
      top = Math.min(top, ys[i]);
      bottom = Math.max(bottom, ys[i]);
    }
    return { left: left - CENTRE_RADIUS, top: top - CENTRE_RADIUS, right: right + CENTRE_RADIUS, bottom: bottom + CENTRE_RADIUS };
  }

  // The transform that shows the box whole, beside the panels where there
  // is room.
  function fitting(box, most) {
    const { width, height } = size();
    const panel = width > 900 ? 350 : 0;
    const room = Math.max(100, width - panel);
    const k = Math.min(most, 0.92 * Math.min(room / (box.right - box.left), height / (box.bottom - box.top)));
    const x = panel + room / 2 - k * (box.left + box.right) / 2;
    const y = height / 2 - k * (box.top + box.bottom) / 2;
    return d3.zoomIdentity.translate(x, y).scale(k);
  }

  let everyIndex = [];
  function fitAll() {
    if (count === 0) return;
    d3.select(canvas).call(zoom.transform, fitting(bounds(everyIndex), 2));
  }

  function showAll(indexes) {
    if (indexes.length === 0) return;
    d3.select(canvas).call(zoom.transform, fitting(bounds(indexes), Math.max(transform.k, 1)));
  }

  // Centres the view on index i, zoomed in until its number can be read.
  function centreOn(i) {
    const { width, height } = size();
    const panel = width > 900 ? 350 : 0;
    const k = Math.max(transform.k, 1);
    const t = d3.zoomIdentity.translate(panel + (width - panel) / 2 - k * xs[i], height / 2 - k * ys[i]).scale(k);
    d3.select(canvas).call(zoom.transform, t);
  }

  // --- Drawing ------------------------------------------------------------------

  function colours(i) {
    const f = data.flags[i];
    const c = data.colours;
    const list = [];
    if (f & PORT) list.push(c.port);
    if (f & PLANET) list.push(c.planet);
    if (f & FIGHTERS) list.push(f & PLAYERS_FIGHTERS ? c.playersFighters : c.fighters);
    if (f & SHIPS) list.push(c.ships);
    return list;
  }

  let fills = null; // by index: the first colour, or "#ffffff"
  let wedged = null; // by index: the colours of a circle of wedges, or null

  function prepareLook() {
    fills = new Array(count);
    wedged = new Array(count);
    for (let i = 0; i < count; ++i) {
      const list = colours(i);
      fills[i] = list.length > 0 ? list[0] : "#ffffff";
      wedged[i] = list.length > 1 ? list : null;
    }
  }

  const radiusOf = (i) => (data.flags[i] & CENTRE ? CENTRE_RADIUS : RADIUS);

  // Draws the sectors and warps in view onto `g`, whose transform maps the
  // map's points to its pixels with the scale k, the view being the box
  // [x0, x1] x [y0, y1] in points. With `quick`, what a moving frame can
  // leave out is left out.
  function drawMap(g, k, x0, y0, x1, y1, quick) {
    const r = RADIUS * k;
    const margin = CENTRE_RADIUS + 20;
    const inView = (i) => xs[i] >= x0 - margin && xs[i] <= x1 + margin && ys[i] >= y0 - margin && ys[i] <= y1 + margin;
    const visible = [];
    for (let i = 0; i < count; ++i) if (inView(i)) visible.push(i);

    // The warps, under the circles: those with an end in view, and those
    // that only pass through the view, lighter, while there is room for
    // them. Too many lines in view are a grey mat that takes long to draw:
    // then none are drawn, until a zoom shows fewer.
    const edges = data.edges;
    const budget = quick ? MOVING_LINES : MOST_LINES;
    const plain = new Path2D();
    const dashed = new Path2D();
    const passing = new Path2D();
    const long = new Path2D();
    const heads = new Path2D();
    const withHeads = r >= 5 && !quick;
    let touching = 0;
    let through = [];
    const farAway = 0.75 * (x1 - x0);
    const inBox = (x, y) => x >= x0 - margin && x <= x1 + margin && y >= y0 - margin && y <= y1 + margin;
    for (let e = 0; e < edges.length && touching <= budget; e += 3) {
      const a = edges[e], b = edges[e + 1], flags = edges[e + 2];
      if (a === b) continue;
      const ax = xs[a], ay = ys[a], bx = xs[b], by = ys[b];
      if (!inBox(ax, ay) && !inBox(bx, by)) {
        if (Math.max(ax, bx) < x0 || Math.min(ax, bx) > x1 || Math.max(ay, by) < y0 || Math.min(ay, by) > y1) continue;
        if (through !== null) through.push(e);
        if (through !== null && through.length > budget) through = null;
        continue;
      }
      ++touching;
      // A line across most of the view leads far away: it is drawn light,
      // so that the warps near by stand out.
      const far = Math.abs(bx - ax) + Math.abs(by - ay) > farAway;
      const path = flags & TO_UNKNOWN ? dashed : far ? long : plain;
      path.moveTo(ax, ay);
      path.lineTo(bx, by);
      if (withHeads && !(flags & BOTH_WAYS)) arrowHead(heads, ax, ay, bx, by, radiusOf(b), 7);
    }
    linesHidden = touching > budget;
    if (!linesHidden) {
      if (through !== null && touching + through.length <= budget) {
        for (const e of through) {
          passing.moveTo(xs[edges[e]], ys[edges[e]]);
          passing.lineTo(xs[edges[e + 1]], ys[edges[e + 1]]);
        }
        g.lineWidth = 1 / k;
        g.strokeStyle = PASSING_COLOUR;
        g.stroke(passing);
      }
      g.lineWidth = Math.max(1, 1 / k);
      g.strokeStyle = FAR_COLOUR;
      g.stroke(long);
      g.lineWidth = Math.max(1, 1 / k);
      g.strokeStyle = EDGE_COLOUR;
      g.stroke(plain);
      g.fillStyle = EDGE_COLOUR;
      if (withHeads) g.fill(heads);
      g.strokeStyle = data.colours.unknown;
      if (r >= 3) g.setLineDash([4, 3]);
      g.stroke(dashed);
      g.setLineDash([]);
    }

    drawRouteLines(g, k);

    // The circles: the plain ones in one path for each colour.
    if (r < 1.5) {
      const byColour = new Map();
      const side = Math.max(2 * r, 1.5 / k);
      for (const i of visible) {
        const colour = known(i) ? (fills[i] === "#ffffff" ? "#333333" : fills[i]) : data.colours.unknown;
        let path = byColour.get(colour);
        if (!path) byColour.set(colour, (path = new Path2D()));
        path.rect(xs[i] - side / 2, ys[i] - side / 2, side, side);
      }
      for (const [colour, path] of byColour) {
        g.fillStyle = colour;
        g.fill(path);
      }
      return visible.length;
    }
    const byColour = new Map();
    const rings = new Path2D();
    const dashedRings = new Path2D();
    const outerRings = new Path2D();
    for (const i of visible) {
      const radius = radiusOf(i);
      if (wedged[i] && r >= 4) continue;
      const colour = fills[i];
      let path = byColour.get(colour);
      if (!path) byColour.set(colour, (path = new Path2D()));
      path.moveTo(xs[i] + radius, ys[i]);
      path.arc(xs[i], ys[i], radius, 0, 2 * Math.PI);
    }
    for (const [colour, path] of byColour) {
      g.fillStyle = colour;
      g.fill(path);
    }
    if (r >= 4) {
      for (const i of visible) {
        if (!wedged[i]) continue;
        const list = wedged[i];
        const radius = radiusOf(i);
        for (let w = 0; w < list.length; ++w) {
          g.beginPath();
          g.moveTo(xs[i], ys[i]);
          g.arc(xs[i], ys[i], radius, -Math.PI / 2 + (2 * Math.PI * w) / list.length, -Math.PI / 2 + (2 * Math.PI * (w + 1)) / list.length);
          g.closePath();
          g.fillStyle = list[w];
          g.fill();
        }
      }
    }
    for (const i of visible) {
      const radius = radiusOf(i);
      const path = known(i) ? rings : dashedRings;
      path.moveTo(xs[i] + radius, ys[i]);
      path.arc(xs[i], ys[i], radius, 0, 2 * Math.PI);
      if (data.flags[i] & MINED && r >= 3) {
        outerRings.moveTo(xs[i] + radius + 4, ys[i]);
        outerRings.arc(xs[i], ys[i], radius + 4, 0, 2 * Math.PI);
      }
    }
    g.lineWidth = 1 / k;
    g.strokeStyle = "#000000";
    g.stroke(rings);
    g.stroke(outerRings);
    g.strokeStyle = data.colours.unknown;
    if (r >= 3) g.setLineDash([4 / k, 3 / k]);
    g.stroke(dashedRings);
    g.setLineDash([]);

    // The numbers and trade letters once they fit.
    const fontSize = 10 * k;
    if (fontSize >= 6.5 && !(quick && visible.length > 1500)) {
      g.textAlign = "center";
      g.textBaseline = "middle";
      const letters = fontSize >= 9;
      for (const i of visible) {
        const f = data.flags[i];
        const trade = letters ? data.trade[i] : "";
        const dy = trade ? -5 : 0;
        g.font = (f & CENTRE ? "bold " : "") + "10px Helvetica, Arial, sans-serif";
        if (wedged[i]) {
          const width = g.measureText(String(data.number[i])).width + 2;
          g.fillStyle = "#ffffff";
          g.fillRect(xs[i] - width / 2, ys[i] + dy - 6, width, trade ? 21 : 12);
        }
        g.fillStyle = known(i) ? "#000000" : "#707070";
        g.fillText(String(data.number[i]), xs[i], ys[i] + dy);
        if (trade) {
          g.font = "8px Helvetica, Arial, sans-serif";
          g.fillText(trade, xs[i], ys[i] + 6);
        }
        if (f & BEYOND) {
          g.font = "bold 10px Helvetica, Arial, sans-serif";
          g.fillStyle = "#000000";
          g.fillText("+", xs[i] + radiusOf(i) + 4, ys[i] - radiusOf(i));
        }
      }
    }
    return visible.length;
  }

  // A filled arrow head on the line from (ax, ay) to (bx, by), its tip on
  // the circle of `radius` around the end.
  function arrowHead(path, ax, ay, bx, by, radius, length) {
    const dx = bx - ax, dy = by - ay;
    const d = Math.hypot(dx, dy);
    if (d <= radius + length) return;
    const ux = dx / d, uy = dy / d;
    const tx = bx - ux * radius, ty = by - uy * radius;
    const baseX = tx - ux * length, baseY = ty - uy * length;
    path.moveTo(tx, ty);
    path.lineTo(baseX - uy * length * 0.45, baseY + ux * length * 0.45);
    path.lineTo(baseX + uy * length * 0.45, baseY - ux * length * 0.45);
    path.closePath();
  }

  // The route's warps, thick and pointing the way it goes, under the
  // circles as the other warps are.
  function drawRouteLines(g, k) {
    if (route.length < 2) return;
    const lines = new Path2D();
    const heads = new Path2D();
    for (let n = 1; n < route.length; ++n) {
      const a = route[n - 1], i = route[n];
      lines.moveTo(xs[a], ys[a]);
      lines.lineTo(xs[i], ys[i]);
      arrowHead(heads, xs[a], ys[a], xs[i], ys[i], radiusOf(i), 10 / Math.min(k, 1));
    }
    g.strokeStyle = data.colours.route;
    g.fillStyle = data.colours.route;
    g.lineWidth = 3 / Math.min(k, 1);
    g.stroke(lines);
    g.fill(heads);
  }

  // What is drawn over the map: the route's rings, the sectors around, the
  // mark.
  function drawMarks(g, k) {
    if (around) {
      const path = new Path2D();
      for (let i = 0; i < count; ++i) {
        if (!around[i]) continue;
        const radius = radiusOf(i) + 6 / Math.min(k, 1);
        path.moveTo(xs[i] + radius, ys[i]);
        path.arc(xs[i], ys[i], radius, 0, 2 * Math.PI);
      }
      g.lineWidth = 4 / Math.max(k, 0.25);
      g.strokeStyle = AROUND_COLOUR;
      g.stroke(path);
    }
    if (route.length > 0) {
      const rings = new Path2D();
      for (const i of route) {
        rings.moveTo(xs[i] + radiusOf(i), ys[i]);
        rings.arc(xs[i], ys[i], radiusOf(i), 0, 2 * Math.PI);
      }
      g.strokeStyle = data.colours.route;
      g.lineWidth = 3 / Math.min(k, 1);
      g.stroke(rings);
    }
    if (marked >= 0) {
      const radius = radiusOf(marked) + 3 / Math.min(k, 1);
      g.beginPath();
      g.arc(xs[marked], ys[marked], radius, 0, 2 * Math.PI);
      g.lineWidth = 3 / Math.min(k, 1);
      g.strokeStyle = MARK_COLOUR;
      g.stroke();
    }
  }

  let frames = 0;
  function draw() {
    pending = false;
    const ratio = window.devicePixelRatio || 1;
    const { width, height } = size();
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
    }
    const g = context;
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.fillStyle = "#ffffff";
    g.fillRect(0, 0, canvas.width, canvas.height);
    if (!data) return;
    const t = transform;
    g.setTransform(ratio * t.k, 0, 0, ratio * t.k, ratio * t.x, ratio * t.y);
    const x0 = -t.x / t.k, y0 = -t.y / t.k, x1 = (width - t.x) / t.k, y1 = (height - t.y) / t.k;
    drawMap(g, t.k, x0, y0, x1, y1, moving);
    drawMarks(g, t.k);
    const hint = linesHidden ? "Too many warps in view to draw: zoom in to see them." : "";
    if ($("status").textContent !== hint && !laying) say("status", hint);
    ++frames;
  }

  function redraw() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(draw);
  }

  // --- The force layout of a page without centres ---------------------------------

  function layOut() {
    return new Promise((resolve) => {
      const nodes = Array.from({ length: count }, (_, i) => ({ index: i }));
      const links = [];
      for (let e = 0; e < data.edges.length; e += 3) {
        if (data.edges[e] !== data.edges[e + 1]) links.push({ source: data.edges[e], target: data.edges[e + 1] });
      }
      const simulation = d3.forceSimulation(nodes)
        .force("link", d3.forceLink(links).distance(70).iterations(1))
        .force("charge", d3.forceManyBody().strength(-150).theta(1.2).distanceMax(1500))
        .force("x", d3.forceX().strength(0.02))
        .force("y", d3.forceY().strength(0.02))
        .stop();
      if (count <= 2000) simulation.force("collide", d3.forceCollide(26));
      const ticks = count > 20000 ? 120 : 300;
      simulation.alphaDecay(1 - Math.pow(0.001, 1 / ticks));
      let done = 0;
      laying = true;
      const copy = () => {
        for (let i = 0; i < count; ++i) {
          xs[i] = nodes[i].x;
          ys[i] = nodes[i].y;
        }
      };
      const step = () => {
        const until = performance.now() + 50;
        while (done < ticks && performance.now() < until) {
          simulation.tick();
          ++done;
        }
        copy();
        if (done < ticks) {
          say("status", "Laying the map out: " + Math.round((100 * done) / ticks) + "%");
          if (done === 1 || done % 20 === 0) fitAll();
          redraw();
          setTimeout(step, 0);
        } else {
          laying = false;
          say("status", "");
          resolve();
        }
      };
      copy();
      step();
    });
  }

  // --- The legend -----------------------------------------------------------------

  function legend() {
    say("legend-heading", data.heading);
    say("legend-counts", data.counts);
    const c = data.colours;
    const circle = (fill, stroke, extra) =>
      '<svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true"><circle cx="8" cy="8" r="6" fill="' + fill +
      '" stroke="' + stroke + '" ' + (extra || "") + "/></svg>";
    const signs = [
      [circle(c.port, "#000"), "port"],
      ['<svg width="16" height="16" aria-hidden="true"><circle cx="8" cy="8" r="5" fill="#fff" stroke="#000"/><circle cx="8" cy="8" r="7.2" fill="none" stroke="#000"/></svg>', "mined"],
      [circle(c.planet, "#000"), "planet"],
      [circle("#fff", c.unknown, 'stroke-dasharray="3 2"'), "never displayed, only a warp leads there"],
      [circle(c.fighters, "#000"), "fighters, not yours"],
      ['<svg width="16" height="16" aria-hidden="true"><line x1="1" y1="8" x2="15" y2="8" stroke="#505050"/></svg>', "warps both ways"],
      [circle(c.playersFighters, "#000"), "your or your corporation's fighters"],
      ['<svg width="16" height="16" aria-hidden="true"><line x1="1" y1="8" x2="10" y2="8" stroke="#505050"/><path d="M15 8 L9 5 L9 11 Z" fill="#505050"/></svg>', "a warp one way"],
      [circle(c.ships, "#000"), "other ships"],
      ['<span style="font-size:9px">SBB</span>', "a port's trade: fuel ore, organics, equipment; S sells, B buys"],
    ];
    if (data.route.length > 0) {
      signs.push(['<svg width="16" height="16" aria-hidden="true"><line x1="1" y1="8" x2="9" y2="8" stroke="' + c.route +
        '" stroke-width="3"/><path d="M15 8 L8 4 L8 12 Z" fill="' + c.route + '"/></svg>',
        "the route from " + data.route[0] + " to " + data.route[data.route.length - 1] + ", " +
        (data.route.length - 1) + (data.route.length === 2 ? " warp" : " warps")]);
    }
    if (data.centre) signs.push([circle("#fff", "#000", 'stroke-width="1.5"'), "sector " + data.centre + ", the centre"]);
    let beyond = false;
    for (let i = 0; i < count; ++i) if (data.flags[i] & BEYOND) beyond = true;
    if (beyond) signs.push(["<b>+</b>", "warps lead on beyond this map"]);
    const list = $("legend-signs");
    for (const [sign, meaning] of signs) {
      const item = document.createElement("li");
      item.innerHTML = sign;
      item.appendChild(document.createTextNode(meaning));
      list.appendChild(item);
    }
  }

  // --- Start ------------------------------------------------------------------------

  function hit(event) {
    const [px, py] = d3.mouse(canvas);
    const x = (px - transform.x) / transform.k, y = (py - transform.y) / transform.k;
    // A finger or a small circle still hits within a few pixels.
    const found = tree.find(x, y, Math.max(CENTRE_RADIUS, 8 / transform.k));
    return found === undefined ? -1 : found;
  }

  async function start() {
    say("status", "Opening the map…");
    const [unpacked, centres] = await unpack();
    data = unpacked;
    count = data.number.length;
    indexOf = new Int32Array(MOST_SECTOR + 1).fill(-1);
    for (let i = 0; i < count; ++i) indexOf[data.number[i]] = i;
    xs = new Float64Array(count);
    ys = new Float64Array(count);
    everyIndex = Array.from({ length: count }, (_, i) => i);
    prepareLook();
    legend();
    route = data.route.map((n) => indexOf[n]);
    if (data.route.length > 0) {
      $("route-from").value = data.route[0];
      $("route-to").value = data.route[data.route.length - 1];
      say("route-result", data.route.map(shown).join(" > "));
    }

    zoom = d3.zoom()
      .scaleExtent([1e-3, 8])
      .on("start", () => { moving = true; })
      .on("zoom", () => {
        transform = d3.event.transform;
        redraw();
      })
      .on("end", () => {
        moving = false;
        redraw();
      });
    d3.select(canvas).call(zoom).on("dblclick.zoom", null);
    d3.select(canvas).on("click", () => {
      if (!tree) return;
      const i = hit(d3.event);
      if (i >= 0) showDetails(i);
    });

    $("search-form").addEventListener("submit", (event) => {
      event.preventDefault();
      runSearch();
    });
    $("route-form").addEventListener("submit", (event) => {
      event.preventDefault();
      runRoute();
    });
    $("zoom-in").addEventListener("click", () => d3.select(canvas).call(zoom.scaleBy, 1.5));
    $("zoom-out").addEventListener("click", () => d3.select(canvas).call(zoom.scaleBy, 1 / 1.5));
    $("fit").addEventListener("click", fitAll);
    $("route-from-here").addEventListener("click", () => {
      $("route-from").value = data.number[marked];
      if ($("route-to").value.trim() !== "") runRoute();
    });
    $("route-to-here").addEventListener("click", () => {
      $("route-to").value = data.number[marked];
      if ($("route-from").value.trim() !== "") runRoute();
    });
    $("around-button").addEventListener("click", runAround);
    // The map itself, once it has the focus: the arrows move it, + and -
    // zoom, 0 fits it.
    canvas.addEventListener("keydown", (event) => {
      const step = 80 / transform.k;
      const moves = { ArrowLeft: [step, 0], ArrowRight: [-step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] };
      if (moves[event.key]) {
        d3.select(canvas).call(zoom.translateBy, ...moves[event.key]);
      } else if (event.key === "+" || event.key === "=") {
        d3.select(canvas).call(zoom.scaleBy, 1.5);
      } else if (event.key === "-") {
        d3.select(canvas).call(zoom.scaleBy, 1 / 1.5);
      } else if (event.key === "0") {
        fitAll();
      } else {
        return;
      }
      event.preventDefault();
    });
    window.addEventListener("resize", redraw);

    if (centres) {
      xs.set(centres.x);
      ys.set(centres.y);
    } else {
      await layOut();
    }
    tree = d3.quadtree(everyIndex, (i) => xs[i], (i) => ys[i]);
    fitAll();
    say("status", "");
    document.body.dataset.ready = "true";
    draw();
  }

  // Read by the tests and the benchmarks: where a sector is drawn, in the
  // canvas's pixels, and how many frames were drawn.
  window.korvaxenMap = {
    at(number) {
      const i = indexOf ? indexOf[number] : -1;
      if (i < 0) return null;
      const box = canvas.getBoundingClientRect();
      return { x: box.left + transform.applyX(xs[i]), y: box.top + transform.applyY(ys[i]) };
    },
    frames: () => frames,
    // The numbers of every sector, of the one marked, of the route drawn,
    // of the sectors marked around one.
    numbers: () => Array.from(data.number),
    marked: () => (marked >= 0 ? [data.number[marked]] : []),
    route: () => route.map((i) => data.number[i]),
    around: () => (around ? Array.from(data.number).filter((_, i) => around[i]).sort((a, b) => a - b) : []),
  };

  start().catch((error) => {
    say("status", "The map could not be opened: " + error.message);
    throw error;
  });
})();
