// Helpers for the browser tests and the browser benchmark: a static server on
// 127.0.0.1, and the expected picture, computed as the desktop tests compute it.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".wasm": "application/wasm",
};

// Serves the files of root on 127.0.0.1 at a free port; resolves to the server
// and its base address. A headScript is put first in every page's head, so
// that it runs before the page's own scripts in any browser.
export async function serveFolder(root, { headScript } = {}) {
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    try {
      if (path.includes("..")) throw new Error("outside the folder");
      const file = path === "/" ? "index.html" : path;
      let body = await readFile(join(root, file));
      if (headScript && extname(file) === ".html")
        body = String(body).replace("<head>", () => `<head><script>${headScript}</script>`);
      response.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}

// The 2D cross product of (b - a) and (c - a): twice the signed area of a, b, c.
const cross = (a, b, c) => (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);

// The colour the triangle gives the pixel at column x, row y of a width by
// height picture, as [r, g, b]: the corners' colours blended by the pixel's
// place, black outside, and null within edgeMargin pixels of an edge, which
// rasterisation rules and rounding decide. The corners are narrowed to float
// as glVertex3f narrows them.
function colourAt(corners, width, height, x, y, edgeMargin) {
  const point = (i) => ({
    x: ((Math.fround(corners[i]) + 1) / 2) * width,
    y: ((Math.fround(corners[i + 1]) + 1) / 2) * height,
  });
  const [a, b, c] = [point(0), point(2), point(4)];
  const area = cross(a, b, c);
  if (Math.abs(area) < 1e-9) return [0, 0, 0];
  const p = { x: x + 0.5, y: height - y - 0.5 };
  const weights = [cross(p, b, c) / area, cross(a, p, c) / area, cross(a, b, p) / area];
  const opposite = [Math.hypot(b.x - c.x, b.y - c.y), Math.hypot(a.x - c.x, a.y - c.y), Math.hypot(a.x - b.x, a.y - b.y)];
  const nearest = Math.min(...weights.map((w, i) => (w * Math.abs(area)) / opposite[i]));
  if (nearest <= -edgeMargin) return [0, 0, 0];
  if (nearest < edgeMargin) return null;
  return weights.map((w) => Math.round(w * 255));
}

// Compares every pixel that can be called with the expected picture, each
// channel within tolerance and alpha opaque; the picture's size, the counts and
// a few examples.
export function compareWithTriangle(image, corners, { tolerance = 6, edgeMargin = 1.5 } = {}) {
  const result = { width: image.width, height: image.height, inside: 0, outside: 0, mismatches: 0, examples: [] };
  for (let y = 0; y < image.height; y++) {
    for (let x = 0; x < image.width; x++) {
      const want = colourAt(corners, image.width, image.height, x, y, edgeMargin);
      if (want === null) continue;
      if (want[0] + want[1] + want[2] > 0) result.inside++;
      else result.outside++;
      const at = 4 * (y * image.width + x);
      const got = [...image.data.subarray(at, at + 4)];
      const near = want.every((w, i) => Math.abs(got[i] - w) <= tolerance) && got[3] >= 255 - tolerance;
      if (near) continue;
      if (++result.mismatches <= 5) result.examples.push(`at (${x},${y}) got (${got}) want (${want},255)`);
    }
  }
  return result;
}
