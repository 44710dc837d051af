// What every browser test file shares: the build under test (build-web/, or
// ORVALEN_WEB_DIR), served for the file's cases with a pool of engines that
// the file's end closes, and what a page shows of the program that it runs.
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";
import { setTimeout as sleep } from "node:timers/promises";
import { createPool } from "./engines.mjs";
import { serveFolder } from "./support.mjs";

export const webDir = process.env.ORVALEN_WEB_DIR ?? fileURLToPath(new URL("../../build-web/", import.meta.url));

// Serves webDir from before the file's first case, with a pool of engines;
// both end after its last. base() is the server's address, once it serves.
export function servedBuild() {
  let served;
  const pool = createPool();
  before(async () => {
    served = await serveFolder(webDir);
  });
  after(async () => {
    await pool.close();
    served?.server.close();
  });
  return { pool, base: () => served.base };
}

// What the page shows of the program: its exit status (null while it runs),
// its output, and whether it offers the example (a page without one never does).
export const shown = (page) =>
  page.evaluate(() => ({
    status: document.body.dataset.status ?? null,
    output: document.getElementById("output").textContent,
    example: document.getElementById("example")?.hidden === false,
  }));

// Waits up to 30 s for the program to end; what the page shows then.
export async function ending(page) {
  const deadline = Date.now() + 30000;
  for (;;) {
    const now = await shown(page);
    if (now.status !== null || Date.now() > deadline) return now;
    await sleep(100);
  }
}
