// Takes the README's picture of the browser build: node tests/web/screenshot.mjs
// WEB_DIR OUTPUT.png. The page with the README's corners in headless Chromium,
// once the canvas shows the whole triangle.
import { writeFile } from "node:fs/promises";
import { PNG } from "pngjs";
import { chromiumBrowser } from "./engines.mjs";
import { compareWithTriangle, serveFolder } from "./support.mjs";

const [webDir, output] = process.argv.slice(2);
if (!webDir || !output) {
  console.error("usage: node tests/web/screenshot.mjs WEB_DIR OUTPUT.png");
  process.exit(2);
}
const corners = [-0.5, -0.5, 0.5, -0.5, 0, 0.5];
const served = await serveFolder(webDir);
const { browser, close } = await chromiumBrowser();
const canvasPixels = async (page) => PNG.sync.read(await page.locator("canvas").screenshot());
try {
  const page = await browser.newPage({ viewport: { width: 528, height: 400 }, deviceScaleFactor: 1 });
  await page.goto(served.base + "index.html?" + corners.map((c) => "arg=" + c).join("&"));
  const deadline = Date.now() + 30000;
  while (compareWithTriangle(await canvasPixels(page), corners).mismatches > 0) {
    if (Date.now() > deadline) throw new Error("the canvas never showed the triangle");
    await page.waitForTimeout(200);
  }
  await writeFile(output, await page.screenshot());
} finally {
  await close();
  served.server.close();
}
