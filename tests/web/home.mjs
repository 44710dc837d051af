// A private home for a browser engine, the CPU time of the processes that run
// with it, and its removal once every one of them has ended. A browser's helpers (its GPU, web or content
// processes) can outlive the process that its driver waits for; removed before
// they end, the home would be made anew by the caches they still write (Mesa's
// shader cache, for one), and left behind in the temporary folder.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

// How long the processes left in a home get to end on SIGTERM before SIGKILL.
const graceMs = 5000;

// The ids of the processes whose environment sets HOME to home: every process
// that an engine starts inherits it. Other users' processes cannot be read, and
// an ended one that is not yet reaped has no environment, so neither counts.
function processesWithHome(home) {
  const mark = Buffer.from(`\0HOME=${home}\0`);
  const ids = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (Buffer.concat([Buffer.from([0]), readFileSync(`/proc/${entry}/environ`)]).includes(mark)) ids.push(Number(entry));
    } catch {
      // Ended meanwhile, or another user's.
    }
  }
  return ids;
}

// The ids of the processes that run with home and of all that they started:
// Chromium starts its zygote, and through it its GPU and renderer processes,
// with an environment of its own.
function processTree(home) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // The parent's id is the second field after the name, which is in
      // parentheses and may hold spaces.
      const stat = readFileSync(`/proc/${entry}/stat`, "latin1");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // Ended meanwhile.
    }
  }
  const ids = processesWithHome(home);
  for (let i = 0; i < ids.length; i++) ids.push(...(children.get(ids[i]) ?? []).filter((id) => !ids.includes(id)));
  return ids;
}

// The CPU time so far, in nanoseconds, of every thread of the processes that
// run with home and of their children, from the scheduler's own count (the
// first field of each thread's schedstat). A thread that has ended no longer
// counts.
function cpuNanoseconds(home) {
  let total = 0;
  for (const id of processTree(home)) {
    try {
      for (const thread of readdirSync(`/proc/${id}/task`))
        total += Number(readFileSync(`/proc/${id}/task/${thread}/schedstat`, "latin1").split(" ")[0]) || 0;
    } catch {
      // Ended meanwhile.
    }
  }
  return total;
}

// Sends a signal to each process of ids that is still there.
function signalEach(ids, signal) {
  for (const id of ids) {
    try {
      process.kill(id, signal);
    } catch {
      // Ended meanwhile.
    }
  }
}

// Ends, by their ids, the processes still running with home, then removes it.
async function endAndRemove(home) {
  const deadline = Date.now() + graceMs;
  for (let ids = processesWithHome(home); ids.length; ids = processesWithHome(home)) {
    signalEach(ids, Date.now() > deadline ? "SIGKILL" : "SIGTERM");
    await sleep(50);
  }
  rmSync(home, { recursive: true, force: true });
}

// A new private home: its environment for an engine; cpu(), the CPU time in
// nanoseconds that the engine's processes and their children have taken; and remove(), which
// resolves once the engine's processes have ended and the home is gone. The
// engine's temporary folder is in it too: Chromium writes its
// .org.chromium.Chromium.* files there, and one of them left in /tmp outlived
// a run.
export function privateHome() {
  const home = mkdtempSync(join(tmpdir(), "orvalen-browser-home-"));
  mkdirSync(join(home, "tmp"));
  const env = { ...process.env, HOME: home, XDG_CACHE_HOME: join(home, ".cache"), XDG_CONFIG_HOME: join(home, ".config"),
    XDG_DATA_HOME: join(home, ".local", "share"), TMPDIR: join(home, "tmp") };
  return { env, cpu: () => cpuNanoseconds(home), remove: () => endAndRemove(home) };
}
