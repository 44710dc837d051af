// A private X server for the browsers that need a display for WebGL even when
// headless (Firefox, WebKitGTK): Xvfb on the first free display number, which
// it picks and reports itself, so that any number of them can run at once.
import { spawn } from "node:child_process";

// Starts Xvfb; resolves to its display name (":N") and a stop function that
// ends it by its process id.
export async function startXserver() {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    server.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(":" + text.trim());
    });
    server.on("error", reject);
    server.on("exit", (code, signal) => reject(new Error(`Xvfb ended before it was ready (${signal ?? code})`)));
  });
  server.removeAllListeners("exit");
  const stop = () => {
    if (server.exitCode === null && server.signalCode === null) process.kill(server.pid, "SIGTERM");
  };
  return { display, stop };
}
