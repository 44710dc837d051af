// The three browser engines that the browser build is proven in, each from
// Debian's packages and driven by a pinned npm package, behind one interface.
// A pool launches each engine when first asked for and keeps it;
// pool.open(engine, url, { ratio, webgl }) gives a page:
//   evaluate(fn, arg)
//                 runs fn(arg) in the page and resolves to what it returns;
//   pixels()      the canvas as the screen shows it, { width, height, data },
//                 in device pixels, four bytes a pixel, rows from the top;
//   errors        the page's uncaught errors so far, or null where the
//                 driver cannot see them;
//   setRatio(r)   changes the device pixel ratio under the open page, or is
//                 null where the engine cannot;
//   crashGpu()    crashes the browser's GPU process, as a driver fault would,
//                 or is null where the driver cannot;
//   cpu()         the CPU time in nanoseconds that the engine's processes,
//                 every one that runs with its private home and every one
//                 that those started, have taken so far;
//   close()       closes the page and whatever was made for it.
// - Chromium: headless, WebGL on SwiftShader, through playwright-core.
// - Firefox ESR: headless, WebGL through Mesa on a private X server (it has
//   none without a display), through puppeteer-core over WebDriver BiDi.
// - WebKitGTK: its MiniBrowser on a private X server, through selenium-webdriver
//   and WebKitWebDriver. Its element screenshots of a WebGL canvas are wrong,
//   so the canvas is cut from a screenshot of the whole view, where the page's
//   CSS zoom puts it; its pixel ratio is GDK's whole-number scale, fixed when
//   it starts.
// Every view is 1200 by 900 CSS pixels, so that a canvas zoomed by 2 fits.
// Every engine gets a home, cache and config folder of its own, so that it
// leaves the user's home alone; when it closes, every process still running
// with that home is ended by its id, and then the home is removed.
import { spawn } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { chromium } from "playwright-core";
import puppeteer from "puppeteer-core";
import { Builder } from "selenium-webdriver";
import { PNG } from "pngjs";
import { privateHome } from "./home.mjs";
import { startXserver } from "./xserver.mjs";

// The size of every view, in CSS pixels.
const view = { width: 1200, height: 900 };

// The engines by name, with their label and where Debian puts them.
const chromiumPath = process.env.ORVALEN_CHROMIUM ?? "/usr/bin/chromium";
const firefoxPath = process.env.ORVALEN_FIREFOX ?? "/usr/bin/firefox-esr";
const webkitDriverPath = "/usr/bin/WebKitWebDriver";
// MiniBrowser sits in the multiarch folder of libwebkit2gtk-4.1-0.
const miniBrowserPath = (() => {
  for (const entry of existsSync("/usr/lib") ? readdirSync("/usr/lib") : []) {
    const path = join("/usr/lib", entry, "webkit2gtk-4.1", "MiniBrowser");
    if (existsSync(path)) return path;
  }
  return null;
})();

export const engines = [
  { name: "chromium", label: "Chromium", needs: [chromiumPath] },
  { name: "firefox", label: "Firefox ESR", needs: [firefoxPath, "/usr/bin/Xvfb"] },
  { name: "webkit", label: "WebKitGTK", needs: [webkitDriverPath, miniBrowserPath ?? "MiniBrowser", "/usr/bin/Xvfb"] },
];

// Why an engine cannot run here (what is missing), or null if it can.
export function missing(name) {
  const absent = engines.find((e) => e.name === name).needs.filter((path) => !existsSync(path));
  return absent.length ? `not installed: ${absent.join(", ")} (scripts/install-deps.sh webtest installs it)` : null;
}

// Decodes a PNG, as the drivers give their screenshots.
const decode = (png) => {
  const image = PNG.sync.read(Buffer.from(png));
  return { width: image.width, height: image.height, data: image.data };
};

// Playwright's Chromium, headless, with WebGL on SwiftShader (or none at all),
// and without its background traffic, which a closed network refuses; the
// browser, and close(), which resolves once it and its home are gone.
export async function chromiumBrowser({ webgl = true } = {}) {
  const home = privateHome();
  const args = ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-quic",
    "--no-first-run", webgl ? "--enable-unsafe-swiftshader" : "--disable-webgl"];
  if (webgl) args.push("--use-angle=swiftshader");
  let browser;
  try {
    browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args, env: home.env });
  } catch (error) {
    await home.remove();
    throw error;
  }
  const close = async () => {
    try {
      await browser.close();
    } finally {
      await home.remove();
    }
  };
  return { browser, close, cpu: home.cpu };
}

// Chromium behind the engines' interface.
async function launchChromium({ webgl }) {
  const { browser, close, cpu } = await chromiumBrowser({ webgl });
  // Each page in a context of its own, so that nothing is shared between them.
  const open = async (url, { ratio }) => {
    const context = await browser.newContext({ viewport: view });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    // The ratio is set, and the screenshot taken, through DevTools itself, so
    // that the screenshot has the device pixels of the ratio in force.
    const devtools = await context.newCDPSession(page);
    const setRatio = (r) =>
      devtools.send("Emulation.setDeviceMetricsOverride", { ...view, deviceScaleFactor: r, mobile: false });
    await setRatio(ratio);
    await page.goto(url);
    return {
      evaluate: (fn, arg) => page.evaluate(fn, arg),
      // While a crashed GPU process restarts, Chromium cannot capture the
      // page and says so; the capture is tried again for up to 5 s.
      pixels: async () => {
        const box = await page.locator("canvas").boundingBox();
        const deadline = Date.now() + 5000;
        for (;;) {
          try {
            const shot = await devtools.send("Page.captureScreenshot", { format: "png", clip: { ...box, scale: 1 } });
            return decode(Buffer.from(shot.data, "base64"));
          } catch (error) {
            if (!/Unable to capture screenshot/.test(error.message) || Date.now() > deadline) throw error;
            await sleep(100);
          }
        }
      },
      errors,
      setRatio,
      crashGpu: async () => {
        const session = await browser.newBrowserCDPSession();
        try {
          await session.send("Browser.crashGpuProcess");
        } finally {
          await session.detach();
        }
      },
      cpu,
      close: () => context.close(),
    };
  };
  return { open, close };
}

// Firefox ESR, headless, on a private X server, with WebGL (or with it
// turned off by its preference).
async function launchFirefox({ webgl }) {
  const home = privateHome();
  const x = await startXserver();
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: "firefox",
      executablePath: firefoxPath,
      headless: true,
      env: { ...home.env, DISPLAY: x.display },
      extraPrefsFirefox: webgl ? {} : { "webgl.disabled": true },
    });
  } catch (error) {
    await home.remove();
    x.stop();
    throw error;
  }
  const open = async (url, { ratio }) => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    const setRatio = (r) => page.setViewport({ ...view, deviceScaleFactor: r });
    await setRatio(ratio);
    await page.goto(url);
    return {
      evaluate: (fn, arg) => page.evaluate(fn, arg),
      pixels: async () => decode(await (await page.$("canvas")).screenshot()),
      errors,
      setRatio,
      crashGpu: null,
      cpu: home.cpu,
      close: () => context.close(),
    };
  };
  const close = async () => {
    try {
      await browser.close();
    } finally {
      await home.remove();
      x.stop();
    }
  };
  return { open, close };
}

// A free TCP port on 127.0.0.1, for a driver that must be told one.
async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// The canvas's box as the view shows it, in CSS pixels of the view. WebKitGTK
// 2.50 leaves CSS zoom out of an element's box (and so does WebDriver's
// element rect), 2.52 counts it, as Chromium and Firefox do; neither has
// currentCSSZoom. The element's offsetWidth leaves the zoom out in all of
// them, so a box of that width is scaled by each ancestor's zoom, as the
// engine scales it on the screen.
const shownBox = () => {
  const canvas = document.getElementById("canvas");
  const box = canvas.getBoundingClientRect();
  let zoom = 1;
  if (Math.abs(box.width - canvas.offsetWidth) < 0.5)
    for (let element = canvas; element; element = element.parentElement) zoom *= Number(getComputedStyle(element).zoom) || 1;
  return { x: box.x * zoom, y: box.y * zoom, width: box.width * zoom, height: box.height * zoom };
};

// WebKitWebDriver and its MiniBrowser on a private X server, at a whole-number
// scale (GDK_SCALE), with WebGL or without it (MiniBrowser's own setting).
async function launchWebKit({ webgl, ratio }) {
  const home = privateHome();
  const x = await startXserver();
  const port = await freePort();
  const driver = spawn(webkitDriverPath, [`--port=${port}`], {
    stdio: "ignore",
    env: { ...home.env, DISPLAY: x.display, GDK_SCALE: String(ratio) },
  });
  const server = `http://127.0.0.1:${port}`;
  // The driver, and the MiniBrowsers and web processes it started, all run
  // with the private home, and end with it.
  const stop = async () => {
    await home.remove();
    x.stop();
  };
  // The driver is ready once it answers its status.
  const deadline = Date.now() + 30000;
  for (;;) {
    const ready = await fetch(`${server}/status`).then((r) => r.ok, () => false);
    if (ready) break;
    if (Date.now() > deadline || driver.exitCode !== null) {
      await stop();
      throw new Error("WebKitWebDriver did not start");
    }
    await sleep(100);
  }
  const capabilities = {
    browserName: "MiniBrowser",
    "webkitgtk:browserOptions": {
      binary: miniBrowserPath,
      args: ["--automation", ...(webgl ? [] : ["--enable-webgl=false"])],
    },
  };
  // A new session, within 30 s. WebKitWebDriver waits for ever when the
  // MiniBrowser that it starts dies at once, before any page is loaded (seen
  // twice on WebKitGTK 2.50 under load, the MiniBrowser left a zombie): such a
  // start is tried once more, and a second one fails the case, saying so.
  const newSession = async () => {
    for (let attempt = 1; ; attempt++) {
      const starting = new Builder().usingServer(server).withCapabilities(capabilities).build();
      let timer;
      const timeout = new Promise((resolve) => (timer = setTimeout(resolve, 30000, null)));
      const session = await Promise.race([starting, timeout]).finally(() => clearTimeout(timer));
      if (session) return session;
      starting.then((late) => late.quit(), () => {});
      if (attempt === 2) throw new Error("WebKitWebDriver started no MiniBrowser within 30 s, twice");
      console.error("WebKitWebDriver started no MiniBrowser within 30 s; trying once more");
    }
  };
  // Each page in a browser of its own: a WebDriver session is one MiniBrowser.
  const open = async (url, options) => {
    if (options.ratio !== ratio) throw new Error(`this WebKit runs at a pixel ratio of ${ratio}, not ${options.ratio}`);
    const session = await newSession();
    try {
      await session.manage().window().setRect(view);
      await session.get(url);
    } catch (error) {
      await session.quit();
      throw error;
    }
    const evaluate = (fn, arg) => session.executeScript(`return (${fn})(arguments[0]);`, arg);
    return {
      evaluate,
      pixels: async () => {
        const view = decode(Buffer.from(await session.takeScreenshot(), "base64"));
        const scale = view.width / (await evaluate(() => innerWidth));
        const rect = await evaluate(shownBox);
        const image = new PNG({ width: Math.round(rect.width * scale), height: Math.round(rect.height * scale) });
        PNG.bitblt({ ...view, data: view.data }, image, Math.round(rect.x * scale), Math.round(rect.y * scale),
          image.width, image.height, 0, 0);
        return { width: image.width, height: image.height, data: image.data };
      },
      errors: null,
      setRatio: null,
      crashGpu: null,
      cpu: home.cpu,
      close: () => session.quit(),
    };
  };
  return { open, close: stop };
}

const launchers = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };

// A pool of launched engines: one for each engine and WebGL setting, and for
// WebKit, whose ratio is fixed at its start, one for each ratio as well.
export function createPool() {
  const launched = new Map();
  const engineFor = (name, { webgl, ratio }) => {
    const key = `${name} ${webgl} ${name === "webkit" ? ratio : ""}`;
    if (!launched.has(key)) launched.set(key, launchers[name]({ webgl, ratio }));
    return launched.get(key);
  };
  return {
    open: async (name, url, { ratio = 1, webgl = true } = {}) => (await engineFor(name, { webgl, ratio })).open(url, { ratio }),
    close: async () => {
      const all = await Promise.allSettled(launched.values());
      launched.clear();
      await Promise.allSettled(all.filter((r) => r.status === "fulfilled").map((r) => r.value.close()));
    },
  };
}
