// The browser build (build-web/, or ORVALEN_WEB_DIR) in headless Chromium: the
// triangle on the canvas, every pixel compared as the desktop tests compare
// them; the usage line and status 255 for a wrong count; one line and status 1
// without WebGL; and no page errors anywhere.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { PNG } from "pngjs";
import { canvasPixels, compareWithTriangle, launchBrowser, serveFolder } from "./support.mjs";

const webDir = process.env.ORVALEN_WEB_DIR ?? fileURLToPath(new URL("../../build-web/", import.meta.url));
const usageLine = "usage: orvalen x1 y1 x2 y2 x3 y3\n";

// The page's address for these arguments, one arg= parameter each.
function pageFor(base, args) {
  const query = new URLSearchParams(args.map((a) => ["arg", a])).toString();
  return base + "index.html" + (query ? "?" + query : "");
}

// Opens the page in a fresh context at a device pixel ratio; the page, and
// the errors it raises.
async function openPage(browser, url, ratio = 1) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, deviceScaleFactor: ratio });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(url);
  return { context, page, errors };
}

// Waits for the program's exit status on the page, and returns it with its output.
async function ending(page) {
  await page.waitForSelector("body[data-status]", { timeout: 30000 });
  return {
    status: await page.getAttribute("body", "data-status"),
    output: await page.locator("#output").textContent(),
  };
}

// Compares the canvas with the triangle until it matches or 30 s have passed,
// as the first frames may come before the canvas is shown; the last result.
async function pictureOf(page, corners, shoot) {
  const deadline = Date.now() + 30000;
  for (;;) {
    const result = compareWithTriangle(await shoot(page), corners);
    if (result.mismatches === 0 || Date.now() > deadline) return result;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Asserts that the canvas shows the triangle in every pixel, at width by
// height; shoot takes the canvas's pixels, by default as the browser shows them.
async function assertPicture(page, corners, width, height, shoot = canvasPixels) {
  const result = await pictureOf(page, corners, shoot);
  assert.ok(result.inside > 0, "no pixel of the triangle was compared");
  assert.ok(result.outside > 0, "no pixel of the background was compared");
  assert.equal(result.mismatches, 0, result.examples.join("; "));
  assert.deepEqual([result.width, result.height], [width, height]);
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

describe("orvalen in a browser", () => {
  let served;
  let browser;
  before(async () => {
    served = await serveFolder(webDir);
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    served?.server.close();
  });

  for (const c of pictures) {
    test(`draws the blended triangle on black for ${c.name}`, async () => {
      const corners = c.corners ?? c.args.map(Number);
      const { context, page, errors } = await openPage(browser, pageFor(served.base, c.args));
      try {
        await assertPicture(page, corners, 480, 320);
        // Still running, having written nothing.
        assert.equal(await page.getAttribute("body", "data-status"), null);
        assert.equal(await page.locator("#output").textContent(), "");
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  // The canvas keeps 480 by 320 CSS pixels, and its store has the ratio's
  // pixels behind them, so that every one of the screen's pixels is exact.
  for (const ratio of [1.5, 2]) {
    test(`draws every pixel of the screen at a device pixel ratio of ${ratio}`, async () => {
      const { context, page, errors } = await openPage(browser, pageFor(served.base, pictures[0].args), ratio);
      try {
        await assertPicture(page, pictures[0].args.map(Number), 480 * ratio, 320 * ratio);
        assert.deepEqual(await page.evaluate(() => [canvas.clientWidth, canvas.clientHeight]), [480, 320]);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  test("follows the device pixel ratio when it changes while the page is open", async () => {
    const corners = pictures[1].args.map(Number);
    const { context, page, errors } = await openPage(browser, pageFor(served.base, pictures[1].args));
    try {
      await assertPicture(page, corners, 480, 320);
      // As browser zoom or a move to another screen would change it. The
      // driver's own screenshots keep the ratio it set, so the pixels are
      // taken through the same DevTools session, at the ratio now in force.
      const devtools = await context.newCDPSession(page);
      const box = await page.locator("canvas").boundingBox();
      const devicePixels = async () => {
        const shot = await devtools.send("Page.captureScreenshot", { format: "png", clip: { ...box, scale: 1 } });
        return PNG.sync.read(Buffer.from(shot.data, "base64"));
      };
      for (const ratio of [2, 1.5, 1]) {
        await devtools.send("Emulation.setDeviceMetricsOverride", { width: 800, height: 600, deviceScaleFactor: ratio, mobile: false });
        await assertPicture(page, corners, 480 * ratio, 320 * ratio, devicePixels);
      }
      assert.equal(await page.getAttribute("body", "data-status"), null);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  for (const args of [[], ["-0.5", "-0.5", "0.5", "-0.5", "0"], ["-0.5", "-0.5", "0.5", "-0.5", "0", "0.5", "1"]]) {
    test(`gives the usage line and status 255 for ${args.length} arguments`, async () => {
      const { context, page, errors } = await openPage(browser, pageFor(served.base, args));
      try {
        const { status, output } = await ending(page);
        assert.equal(status, "255");
        assert.equal(output, usageLine);
        assert.deepEqual(errors, []);
        // A bare page offers the README's corners, and nothing else is added.
        assert.equal(await page.locator("#example").isVisible(), args.length === 0);
      } finally {
        await context.close();
      }
    });
  }

  test("gives one line and status 1 without WebGL", async () => {
    const noWebgl = await launchBrowser({ webgl: false });
    try {
      const { page, errors } = await openPage(noWebgl, pageFor(served.base, pictures[0].args));
      const { status, output } = await ending(page);
      assert.equal(status, "1");
      assert.match(output, /^orvalen: cannot open a window: [^\n]+\n$/);
      assert.deepEqual(errors, []);
    } finally {
      await noWebgl.close();
    }
  });
});
