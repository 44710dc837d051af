// Sets orvalen's browser build against the bare WebGL floor (floor.html) in
// Chromium, Firefox ESR and WebKitGTK, each that is installed, or those named:
// node bench/web/bench.mjs WEB_DIR [RUNS [ENGINE...]]. Each run loads a page
// in a fresh browser context, orvalen and floor in turn, RUNS times each (42
// by default, the fewest that the goals are judged on), after one unmeasured
// load of each. A script that the bench's server puts first in each page
// counts its WebGL draw calls, so either page is measured the same way in
// every engine without a change to it. It prints the medians of the time from
// navigation to the frame that first shows the triangle, to the first draw
// call, of the CPU time that the browser's processes take per drawn frame once
// the page has settled, and of the draws per second; each beside its goal; the
// sizes of what orvalen's page loads, gzipped at level 9; and where orvalen's
// time to its first frame goes. Nothing fails on a figure.
import { readFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { createPool, engines, missing } from "../../tests/web/engines.mjs";
import { serveFolder } from "../../tests/web/support.mjs";

const [webDir, runsText, ...engineNames] = process.argv.slice(2);
if (!webDir || engineNames.some((name) => !engines.some((e) => e.name === name))) {
  console.error(`usage: node bench/web/bench.mjs WEB_DIR [RUNS [ENGINE...]], ENGINE one of ${engines.map((e) => e.name).join(", ")}`);
  process.exit(2);
}
// The first frame's times wander from one load to the next: their median
// moved by a third between sets of 9 loads, and within 5% only from 42 on.
// Fewer runs give figures that no goal is judged on.
const judgedRuns = 42;
const runs = Math.max(1, Number(runsText ?? judgedRuns) || judgedRuns);
// The goals, each a ratio of orvalen's figure to the floor's, and the size.
const goals = { firstFrame: 1.3, cpuPerFrame: 1.05, drawsPerSecond: 0.99, gzippedBytes: 20000 };
// The page settles for this long after its first frame; then its CPU time
// and draws are counted over the window.
const settleMs = 1000;
const windowMs = 2000;
const here = dirname(fileURLToPath(import.meta.url));

// Counts draw calls and notes when the first one came, in milliseconds since
// the navigation began (performance.now's origin); on the way, the steps that
// the time to the first frame goes to: when the wasm module began and ended
// compiling, when the canvas got its WebGL context, when orvalen.js had run
// (it hands the page's instantiateWasm its imports near its end), when the
// module's instance was being made, and when GLFW started and had its window.
const counter = () => {
  window.marks = {};
  const mark = (name) => (window.marks[name] ??= performance.now());
  for (const name of ["compileStreaming", "instantiate", "instantiateStreaming"]) {
    const original = WebAssembly[name];
    WebAssembly[name] = function (...args) {
      mark("wasmStart");
      return original.apply(this, args).then((result) => (mark("wasmReady"), result));
    };
  }
  const Instance = WebAssembly.Instance;
  WebAssembly.Instance = function (...args) {
    mark("instanceStart");
    const instance = new Instance(...args);
    mark("instanceMade");
    return instance;
  };
  WebAssembly.Instance.prototype = Instance.prototype;
  // The page's Module, seen as the page sets it (orvalen.js sets it again).
  let module;
  Object.defineProperty(window, "Module", {
    configurable: true,
    get: () => module,
    set: (value) => {
      const instantiate = value?.instantiateWasm;
      if (instantiate && !instantiate.marked) {
        value.instantiateWasm = (...args) => (mark("scriptRan"), instantiate(...args));
        value.instantiateWasm.marked = true;
      }
      module = value;
    },
  });
  // Emscripten's GLFW: glfwInit's first listener, and the one that its
  // glfwCreateWindow adds once it has the context.
  const addEventListener = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, ...rest) {
    if (type === "gamepadconnected") mark("glfwInit");
    if (type === "pointerlockchange") mark("windowMade");
    return addEventListener.call(this, type, ...rest);
  };
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const context = getContext.apply(this, args);
    mark("context");
    return context;
  };
  // The first draw call's frame is the next animation frame: the browser
  // composites what was drawn before it, and that frame carries the triangle.
  const note = (original) =>
    function (...args) {
      if (window.firstDrawMs === undefined) {
        window.firstDrawMs = performance.now();
        requestAnimationFrame(() => (window.firstFrameMs = performance.now()));
      }
      window.draws = (window.draws ?? 0) + 1;
      return original.apply(this, args);
    };
  for (const proto of [WebGLRenderingContext.prototype, globalThis.WebGL2RenderingContext?.prototype]) {
    if (!proto) continue;
    const compileShader = proto.compileShader;
    proto.compileShader = function (...args) {
      mark("firstShader");
      return compileShader.apply(this, args);
    };
    const linkProgram = proto.linkProgram;
    proto.linkProgram = function (...args) {
      const result = linkProgram.apply(this, args);
      window.marks.lastLink = performance.now();
      return result;
    };
    proto.drawArrays = note(proto.drawArrays);
    proto.drawElements = note(proto.drawElements);
  }
};

// Loads one page in a fresh context of the engine: the times to its first draw
// call and to the frame that shows it, and, over a window from a second after
// that, the CPU time that all of the engine's processes took per draw, in
// milliseconds, and the draws per second.
async function measure(pool, engine, url) {
  const page = await pool.open(engine, url);
  try {
    const deadline = Date.now() + 30000;
    while ((await page.evaluate(() => window.firstFrameMs ?? null)) === null) {
      if (Date.now() > deadline) throw new Error(`${engine}: no frame in 30 s at ${url}`);
      await sleep(50);
    }
    const { firstDrawMs, firstFrameMs, marks } = await page.evaluate(() => ({
      firstDrawMs: window.firstDrawMs,
      firstFrameMs: window.firstFrameMs,
      marks: {
        ...window.marks,
        scriptLoaded: performance.getEntriesByType("resource").find((e) => e.name.endsWith(".js"))?.responseEnd,
      },
    }));
    await sleep(settleMs);
    const drawsBefore = await page.evaluate(() => window.draws);
    const cpuBefore = page.cpu();
    const began = performance.now();
    await sleep(windowMs);
    const cpuAfter = page.cpu();
    const draws = (await page.evaluate(() => window.draws)) - drawsBefore;
    const seconds = (performance.now() - began) / 1000;
    return {
      firstDrawMs,
      firstFrameMs,
      drawsPerSecond: draws / seconds,
      cpuPerFrameMs: draws > 0 ? (cpuAfter - cpuBefore) / 1e6 / draws : NaN,
      marks: { ...marks, firstDrawMs, firstFrameMs },
    };
  } finally {
    await page.close();
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Both pages are served with the counter put first in their heads.
const headScript = `(${counter})();`;
const orvalen = await serveFolder(webDir, { headScript });
const floor = await serveFolder(here, { headScript });
const pages = [
  ["orvalen", orvalen.base + "index.html?arg=-0.5&arg=-0.5&arg=0.5&arg=-0.5&arg=0&arg=0.5"],
  ["floor", floor.base + "floor.html"],
];
const pool = createPool();
const measured = [];
try {
  for (const engine of engines.filter((e) => engineNames.length === 0 || engineNames.includes(e.name))) {
    const reason = missing(engine.name);
    if (reason) {
      console.error(`${engine.label}: left out, ${reason}`);
      continue;
    }
    const samples = { orvalen: [], floor: [] };
    // One unmeasured load of each first: the engine's first WebGL context
    // starts its GPU process, which would be charged to whichever page came first.
    for (const [, url] of pages) await measure(pool, engine.name, url);
    // Then the two in turn, each going first every other run.
    for (let run = 1; run <= runs; run++) {
      for (const [name, url] of run % 2 ? pages : [...pages].reverse()) {
        const s = await measure(pool, engine.name, url);
        samples[name].push(s);
        console.error(
          `${engine.label} run ${run} ${name.padEnd(7)}: first draw ${s.firstDrawMs.toFixed(1)} ms, ` +
            `shown ${s.firstFrameMs.toFixed(1)} ms, ${s.cpuPerFrameMs.toFixed(2)} ms CPU a frame, ` +
            `${s.drawsPerSecond.toFixed(1)} draws/s`,
        );
      }
    }
    measured.push({ engine, samples });
  }
} finally {
  await pool.close();
  orvalen.server.close();
  floor.server.close();
}

const row = (cells) => "| " + cells.map(([text, width, right]) => (right ? text.padStart(width) : text.padEnd(width))).join(" | ") + " |";
// One figure's row; a figure with no goal is shown for where the time goes.
const line = (name, a, b, goal, met, judged = true, digits = 1) => {
  const verdict = goal === "" ? "" : !judged ? "unjudged" : met ? "met" : "MISSED";
  console.log(row([[name, 38], [a.toFixed(digits), 8, true], [b.toFixed(digits), 8, true], [(a / b).toFixed(2), 6, true], [goal, 8], [verdict, 8]]));
};
// Whether an engine's page clock gives its times in whole milliseconds, as
// Firefox and WebKit do, to blunt timing attacks: too coarse for a goal on a
// time of some 30 ms, where 1.3 times it is a few milliseconds away.
const wholeMilliseconds = (values) => values.every((value) => Math.abs(value - Math.round(value)) < 1e-6);
const judged = runs >= judgedRuns;
console.log(`Medians of ${runs} runs each, headless (Chromium's WebGL on SwiftShader, the others' on Mesa in Xvfb); ` +
  `CPU time over ${windowMs / 1000} s from ${settleMs / 1000} s after the first frame, all of the browser's processes.\n`);
console.log(row([["figure", 38], ["orvalen", 8, true], ["floor", 8, true], ["ratio", 6, true], ["goal", 8], ["", 8]]));
console.log("|" + [40, 10, 10, 8, 10, 10].map((n) => "-".repeat(n)).join("|") + "|");
// Every engine is judged on the same goals, the first frame only where its
// page clock is fine enough; the goals are met when Chromium meets them.
const notes = [];
for (const { engine, samples } of measured) {
  const figure = (key) => [median(samples.orvalen.map((s) => s[key])), median(samples.floor.map((s) => s[key]))];
  const [shown, shownFloor] = figure("firstFrameMs");
  const fine = !wholeMilliseconds([...samples.orvalen, ...samples.floor].map((s) => s.firstFrameMs));
  if (!fine)
    notes.push(`${engine.label}: its page clock ticks in whole milliseconds, too coarse for a goal on ` +
      `${shownFloor.toFixed(0)} ms; its first frame is shown, not judged.`);
  line(`${engine.label}: first frame (ms)`, shown, shownFloor, `<= ${goals.firstFrame}`,
    shown / shownFloor <= goals.firstFrame, judged && fine);
  const [drawn, drawnFloor] = figure("firstDrawMs");
  line(`${engine.label}: first draw call (ms)`, drawn, drawnFloor, "", false);
  const [cpu, cpuFloor] = figure("cpuPerFrameMs");
  line(`${engine.label}: CPU per drawn frame (ms)`, cpu, cpuFloor, `<= ${goals.cpuPerFrame}`,
    cpu / cpuFloor <= goals.cpuPerFrame, judged, 2);
  const [rate, rateFloor] = figure("drawsPerSecond");
  line(`${engine.label}: draws per second`, rate, rateFloor, `>= ${goals.drawsPerSecond}`,
    rate / rateFloor >= goals.drawsPerSecond);
}
for (const note of notes) console.log(note);

// Where orvalen's time to its first frame goes in each engine, as medians of
// each mark, and the floor's own first draw after its context.
for (const { engine, samples } of measured) {
  const at = (name, of = samples.orvalen) => median(of.map((s) => s.marks[name] ?? NaN)).toFixed(1);
  console.log(
    `\n${engine.label}: orvalen's first frame, in ms from the navigation: WebGL context ${at("context")}, ` +
      `orvalen.js loaded ${at("scriptLoaded")} and run ${at("scriptRan")}, ` +
      `wasm compiling ${at("wasmStart")} to ${at("wasmReady")}, instance made ${at("instanceStart")} to ${at("instanceMade")}, ` +
      `glfwInit from ${at("glfwInit")}, glfwCreateWindow's context ${at("windowMade")}, ` +
      `shaders compiled from ${at("firstShader")}, linked ${at("lastLink")}, ` +
      `first draw ${at("firstDrawMs")}, shown ${at("firstFrameMs")}; the floor's context ${at("context", samples.floor)}, ` +
      `first draw ${at("firstDrawMs", samples.floor)}, shown ${at("firstFrameMs", samples.floor)}.`,
  );
}

const size = (file) => {
  const bytes = readFileSync(join(webDir, file));
  return { plain: bytes.length, gzipped: gzipSync(bytes, { level: 9 }).length };
};
const js = size("orvalen.js");
const wasm = size("orvalen.wasm");
const kB = (n) => (n / 1000).toFixed(1) + " kB";
console.log(`\norvalen.js ${kB(js.plain)} (${kB(js.gzipped)} gzipped), orvalen.wasm ${kB(wasm.plain)} (${kB(wasm.gzipped)} gzipped):`);
const total = js.gzipped + wasm.gzipped;
console.log(`js and wasm ${kB(total)} gzipped (${total} B), goal under ${goals.gzippedBytes} B: ${total < goals.gzippedBytes ? "met" : "MISSED"}`);
