// The browsers' private home: removed only once the processes that outlive a
// browser have ended, so that none of them can make it anew.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { privateHome } from "./home.mjs";

test("a private home outlives none of its processes, and is gone after remove()", { timeout: 20000 }, async () => {
  const home = privateHome();
  // A late helper, as a browser's GPU process is: it would write its cache
  // into the home after the browser had gone, were it left running.
  const helper = spawn("sh", ["-c", 'trap "" TERM; while :; do mkdir -p "$HOME/.cache"; sleep 0.05; done'], {
    env: home.env,
    stdio: "ignore",
  });
  const ended = new Promise((resolve) => helper.on("exit", (code, signal) => resolve(signal)));
  // It ignores SIGTERM only once its trap has run; the cache folder, made
  // after the trap, says it has.
  while (!existsSync(join(home.env.HOME, ".cache"))) await sleep(10);
  await home.remove();
  assert.equal(await ended, "SIGKILL", "the helper, which ignores SIGTERM, is killed");
  assert.equal(existsSync(home.env.HOME), false);
});
