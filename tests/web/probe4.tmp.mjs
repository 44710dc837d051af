import { chromiumBrowser } from "./engines.mjs";
import { serveFolder, compareWithTriangle } from "./support.mjs";
import { PNG } from "pngjs";
const dir = process.argv[2];
const corners = [-0.6, -0.5, 0.5, -0.4, 0.1, 0.7];
const s = await serveFolder(dir);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const browser = await chromiumBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  page.on("console", (m) => console.log("console:", m.text()));
  await page.goto(s.base + "index.html?" + corners.map((c) => "arg=" + c).join("&"));
  const devtools = await context.newCDPSession(page);
  const shot = async () => { const box = await page.locator("canvas").boundingBox(); const r = await devtools.send("Page.captureScreenshot", { format: "png", clip: { ...box, scale: 1 } }); const i = PNG.sync.read(Buffer.from(r.data, "base64")); return compareWithTriangle({ width: i.width, height: i.height, data: i.data }, corners).mismatches; };
  await sleep(1000);
  console.log("before", await shot());
  await page.evaluate(() => { const c = document.getElementById("canvas"); window.events = []; c.addEventListener("webglcontextlost", () => events.push("lost")); c.addEventListener("webglcontextrestored", () => events.push("restored")); });
  const b = await browser.newBrowserCDPSession();
  const t0 = Date.now();
  await b.send("Browser.crashGpuProcess").catch((e) => console.log("crash call:", String(e)));
  for (let i = 0; i < 30; i++) { let m; try { m = await shot(); } catch (e) { m = String(e); } const ev = await page.evaluate(() => events.join()); console.log("after", Date.now() - t0, m, ev); if (m === 0 && ev.includes("restored")) break; await sleep(200); }
} finally { await browser.close(); s.server.close(); }
