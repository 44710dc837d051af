// The browser build's number reading in Chromium, Firefox ESR and WebKitGTK:
// readings_check.wasm, built from the program's own reading, must read every
// text of the shared table to the bit, and as Emscripten's own strtod does on
// some 23,000 more, with status 0 and no difference written.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { engines, missing } from "./engines.mjs";
import { ending, servedBuild } from "./suite.mjs";

const { pool, base } = servedBuild();

for (const engine of engines) {
  describe(`the number reading in ${engine.label}`, { skip: missing(engine.name) ?? false }, () => {
    test("reads as the desktop does, to the bit", async () => {
      const page = await pool.open(engine.name, base() + "readings.html");
      try {
        const { status, output } = await ending(page);
        assert.match(output, /^0 of \d+ readings differ\n$/, output);
        assert.equal(status, "0");
      } finally {
        await page.close();
      }
    });
  });
}
