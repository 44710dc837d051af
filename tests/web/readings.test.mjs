// The browser build's number reading in Chromium, Firefox ESR and WebKitGTK:
// readings_check.wasm, built from the program's own reading, must read every
// text of the shared table to the bit, and as Emscripten's own strtod does on
// 20,000 more, with status 0 and no difference written.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { setTimeout as sleep } from "node:timers/promises";
import { createPool, engines, missing } from "./engines.mjs";
import { serveFolder } from "./support.mjs";

const webDir = process.env.ORVALEN_WEB_DIR ?? fileURLToPath(new URL("../../build-web/", import.meta.url));

let served;
const pool = createPool();
before(async () => {
  served = await serveFolder(webDir);
});
after(async () => {
  await pool.close();
  served?.server.close();
});

for (const engine of engines) {
  describe(`the number reading in ${engine.label}`, { skip: missing(engine.name) ?? false }, () => {
    test("reads as the desktop does, to the bit", async () => {
      const page = await pool.open(engine.name, served.base + "readings.html");
      try {
        const deadline = Date.now() + 30000;
        let result;
        for (;;) {
          result = await page.evaluate(() => ({
            status: document.body.dataset.status ?? null,
            output: document.getElementById("output").textContent,
          }));
          if (result.status !== null || Date.now() > deadline) break;
          await sleep(100);
        }
        assert.match(result.output, /^0 of \d+ readings differ\n$/, result.output);
        assert.equal(result.status, "0");
      } finally {
        await page.close();
      }
    });
  });
}
