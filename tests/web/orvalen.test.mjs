// The browser build (build-web/, or ORVALEN_WEB_DIR) in Chromium, Firefox ESR
// and WebKitGTK, the same cases in each: the triangle on the canvas, every
// pixel compared as the desktop tests compare them, at device pixel ratios 1,
// 1.5 and 2, under CSS zoom, and when either changes, with a store of one
// pixel per device pixel; the picture back after a lost WebGL context is
// restored, and after Chromium's GPU process crashes; the usage line and
// status 255 for a wrong count; one line and status 1 without WebGL; and no
// page errors anywhere the driver can see them.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { createPool, engines, missing } from "./engines.mjs";
import { compareWithTriangle } from "./support.mjs";
import { ending, servedBuild, shown } from "./suite.mjs";

const usageLine = "usage: orvalen x1 y1 x2 y2 x3 y3\n";

// The page's address for these arguments, one arg= parameter each.
function pageFor(base, args) {
  const query = new URLSearchParams(args.map((a) => ["arg", a])).toString();
  return base + "index.html" + (query ? "?" + query : "");
}

// Compares the canvas with the triangle until it matches or `within` ms have
// passed, as the first frames may come before the canvas is shown; the last
// result.
async function pictureOf(page, corners, within) {
  const deadline = Date.now() + within;
  for (;;) {
    const result = compareWithTriangle(await page.pixels(), corners);
    if (result.mismatches === 0 || Date.now() > deadline) return result;
    await sleep(200);
  }
}

// Asserts that the canvas shows the triangle in every pixel, at width by height
// device pixels, within 30 s or the ms given, and that its store has one pixel
// for each of them, so that none is stretched.
async function assertPicture(page, corners, width, height, { within = 30000 } = {}) {
  const result = await pictureOf(page, corners, within);
  const at = `in a ${result.width} by ${result.height} picture, ${width} by ${height} wanted`;
  assert.ok(result.inside > 0, `no pixel of the triangle was compared ${at}`);
  assert.ok(result.outside > 0, `no pixel of the background was compared ${at}`);
  assert.equal(result.mismatches, 0, `${at}: ${result.examples.join("; ")}`);
  assert.deepEqual([result.width, result.height], [width, height]);
  const store = await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
  assert.deepEqual(store, [width, height], "the canvas's store");
}

// Whether the page's WebGL context is lost now.
const contextLost = (page) => page.evaluate(() => document.getElementById("canvas").getContext("webgl").isContextLost());

// Has the page note when its WebGL context is lost, beside the program's own
// handler: a context that the browser restores soon after may be lost only
// for a moment.
const noteLoss = (page) =>
  page.evaluate(() => {
    window.lossSeen = false;
    document.getElementById("canvas").addEventListener("webglcontextlost", () => (window.lossSeen = true));
  });

// Waits up to 10 s for the page to have seen its WebGL context lost.
async function untilLost(page) {
  const deadline = Date.now() + 10000;
  while (!(await page.evaluate(() => window.lossSeen))) {
    if (Date.now() > deadline) assert.fail("the WebGL context was not lost within 10 s");
    await sleep(50);
  }
}

// Asserts that the page raised no error, where the driver can see them.
function assertNoErrors(page) {
  if (page.errors !== null) assert.deepEqual(page.errors, []);
}

const pictures = [
  { name: "the default corners", args: ["-0.6", "-0.5", "0.5", "-0.4", "0.1", "0.7"] },
  { name: "the other winding, a corner beyond the edge", args: ["-0.5", "-0.5", "0", "1.6", "0.8", "-0.3"] },
  {
    name: "lenient texts: an option, a leading space, trailing text, an exponent, an empty argument, a comma",
    args: ["--help", " -0.75", "0.5xyz", "1e-1", "", "0,5"],
    corners: [0, -0.75, 0.5, 0.1, 0, 0],
  },
];

const { pool, base } = servedBuild();

for (const engine of engines) {
  describe(`orvalen in ${engine.label}`, { skip: missing(engine.name) ?? false }, () => {
    // Opens a page of this engine, hands it to use, and closes it.
    const withPage = async (args, options, use) => {
      const page = await pool.open(engine.name, pageFor(base(), args), options);
      try {
        await use(page);
      } finally {
        await page.close();
      }
    };

    for (const c of pictures) {
      test(`draws the blended triangle on black for ${c.name}`, () =>
        withPage(c.args, {}, async (page) => {
          await assertPicture(page, c.corners ?? c.args.map(Number), 480, 320);
          // Still running, having written nothing.
          assert.deepEqual(await shown(page), { status: null, output: "", example: false });
          assertNoErrors(page);
        }));
    }

    // The canvas keeps 480 by 320 CSS pixels, and its store has the ratio's
    // pixels behind them, so that every one of the screen's pixels is exact.
    for (const ratio of [1.5, 2]) {
      const skip = engine.name === "webkit" && !Number.isInteger(ratio) && "WebKitGTK (GTK 3) scales by whole numbers only; a desktop at 150% gives it 2";
      test(`draws every pixel of the screen at a device pixel ratio of ${ratio}`, { skip }, () =>
        withPage(pictures[0].args, { ratio }, async (page) => {
          await assertPicture(page, pictures[0].args.map(Number), 480 * ratio, 320 * ratio);
          assert.deepEqual(await page.evaluate(() => [canvas.clientWidth, canvas.clientHeight]), [480, 320]);
          assertNoErrors(page);
        }));
    }

    // The picture at each scale in turn under an open page: the device pixel
    // ratio as browser zoom or a move to another screen changes it, and the
    // page's CSS zoom as an embedding page sets it.
    const scaleChanges = [
      {
        what: "device pixel ratio",
        args: pictures[1].args,
        set: (page, scale) => page.setRatio(scale),
        skip: engine.name === "webkit" && "WebKitGTK's scale is fixed when it starts",
      },
      {
        what: "page's CSS zoom",
        args: pictures[0].args,
        set: (page, scale) => page.evaluate((zoom) => (document.body.style.zoom = String(zoom)), scale),
        skip: false,
      },
    ];
    for (const c of scaleChanges) {
      test(`follows the ${c.what} as it changes to 2, 1.5 and 1 while the page is open`, { skip: c.skip }, () =>
        withPage(c.args, {}, async (page) => {
          const corners = c.args.map(Number);
          await assertPicture(page, corners, 480, 320);
          for (const scale of [2, 1.5, 1]) {
            await c.set(page, scale);
            await assertPicture(page, corners, 480 * scale, 320 * scale);
          }
          assert.equal((await shown(page)).status, null);
          assertNoErrors(page);
        }));
    }

    // As a driver reset or a device that slept would lose it. While it is lost
    // the page says nothing new; once the browser restores it, a frame is
    // drawn within 1 s, timed in the page (where a screenshot's own time
    // cannot stretch it), and the picture is exact.
    test("draws the picture again within 1 s of a lost WebGL context's restore", () =>
      withPage(pictures[0].args, {}, async (page) => {
        const corners = pictures[0].args.map(Number);
        await assertPicture(page, corners, 480, 320);
        await noteLoss(page);
        await page.evaluate(() => {
          window.contextLoss = document.getElementById("canvas").getContext("webgl").getExtension("WEBGL_lose_context");
          window.contextLoss.loseContext();
        });
        await untilLost(page);
        await sleep(1000);
        assert.deepEqual(await shown(page), { status: null, output: "", example: false });
        const restoredIn = await page.evaluate(() => {
          const gl = document.getElementById("canvas").getContext("webgl");
          const restoredAt = performance.now();
          const drawn = new Promise((resolve) => {
            const drawArrays = gl.drawArrays;
            gl.drawArrays = function (...args) {
              if (!gl.isContextLost()) resolve(performance.now() - restoredAt);
              return drawArrays.apply(this, args);
            };
          });
          window.contextLoss.restoreContext();
          return Promise.race([drawn, new Promise((resolve) => setTimeout(() => resolve(null), 5000))]);
        });
        assert.ok(restoredIn !== null && restoredIn <= 1000, `the first frame after the restore came after ${restoredIn ?? "over 5000"} ms`);
        await assertPicture(page, corners, 480, 320);
        assert.equal(await contextLost(page), false);
        assert.deepEqual(await shown(page), { status: null, output: "", example: false });
        assertNoErrors(page);
      }));

    // Chromium restarts its GPU process and restores every context whose page
    // asked it to. The crash is in a browser of its own, so that it touches no
    // other case.
    const noCrash = engine.name !== "chromium" && "only Chromium's driver can crash its GPU process";
    test("draws the picture again after the browser's GPU process crashes", { skip: noCrash }, async () => {
      const own = createPool();
      try {
        const page = await own.open(engine.name, pageFor(base(), pictures[0].args));
        const corners = pictures[0].args.map(Number);
        await assertPicture(page, corners, 480, 320);
        await noteLoss(page);
        await page.crashGpu();
        await untilLost(page);
        await assertPicture(page, corners, 480, 320, { within: 10000 });
        assert.equal(await contextLost(page), false);
        assert.deepEqual(await shown(page), { status: null, output: "", example: false });
        assertNoErrors(page);
      } finally {
        await own.close();
      }
    });

    for (const args of [[], ["-0.5", "-0.5", "0.5", "-0.5", "0"], ["-0.5", "-0.5", "0.5", "-0.5", "0", "0.5", "1"]]) {
      test(`gives the usage line and status 255 for ${args.length} arguments`, () =>
        withPage(args, {}, async (page) => {
          // A bare page offers the README's corners, and nothing else is added.
          assert.deepEqual(await ending(page), { status: "255", output: usageLine, example: args.length === 0 });
          assertNoErrors(page);
        }));
    }

    test("gives one line and status 1 without WebGL, and does not hang", () =>
      withPage(pictures[0].args, { webgl: false }, async (page) => {
        const { status, output } = await ending(page);
        assert.equal(status, "1");
        assert.match(output, /^orvalen: cannot open a window: [^\n]+\n$/);
        assertNoErrors(page);
      }));
  });
}
