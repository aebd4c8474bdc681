// Renders reference frames of the plant animations with lottie-web's canvas renderer in
// Debian's headless Chromium and writes them as PNG files, one per frame:
//   <out>/<plant>-<frame>.png      (default out: tests/fixtures/lottie)
//
// The frames are 380 × 380 px on a transparent background, the scene scaled to fit
// ("xMidYMid meet"), at a device pixel ratio of 1. Frames may be fractional: sub-frame
// rendering is on, and lottie-web then draws goToAndStop(f, true) at exactly f (counted from
// the document's in point), interpolating every key frame, as the native player does.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');
const require = createRequire(import.meta.url);

const SIZE = 380;
const PLANTS = {
  'peace-lily': [0, 24.5, 31.38, 51, 96, 102, 143],
  'snake-plant': [0, 9.5, 95.38, 200.25, 310, 428.3],
};
const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';
const LOAD_TIMEOUT_MS = 30_000;

const outDir = resolve(process.argv[2] ?? join(root, 'tests', 'fixtures', 'lottie'));
const lottieScript = require.resolve('lottie-web/build/player/lottie_canvas.min.js');

const pageHtml = `<!doctype html>
<html><head><style>html, body { margin: 0; background: transparent; }</style></head>
<body><div id="stage" style="width: ${SIZE}px; height: ${SIZE}px"></div></body></html>`;

// Runs in the page: loads the document and resolves once it and its images are ready. The
// 'DOMLoaded' event may already have fired by the time a listener could be added, so the
// state is polled instead.
async function loadInPage({ document: animationData, timeoutMs }) {
  const anim = window.lottie.loadAnimation({
    container: document.getElementById('stage'),
    renderer: 'canvas',
    loop: false,
    autoplay: false,
    animationData,
    rendererSettings: { clearCanvas: true, dpr: 1, preserveAspectRatio: 'xMidYMid meet' },
  });
  anim.setSubframe(true);
  window.anim = anim;
  const imagesReady = () => {
    const preloader = anim.imagePreloader;
    if (!preloader || !preloader.loadedImages()) return false;
    return (preloader.images ?? []).every(({ img }) => !img || (img.complete && img.naturalWidth > 0));
  };
  const started = performance.now();
  while (!(anim.isLoaded && imagesReady())) {
    if (performance.now() - started > timeoutMs) throw new Error('the animation did not load');
    await new Promise((done) => setTimeout(done, 20));
  }
  const canvas = anim.renderer.canvasContext.canvas;
  return { totalFrames: anim.totalFrames, width: canvas.width, height: canvas.height };
}

function frameInPage(frame) {
  window.anim.goToAndStop(frame, true);
  return {
    currentFrame: window.anim.currentFrame,
    png: window.anim.renderer.canvasContext.canvas.toDataURL('image/png'),
  };
}

async function main() {
  mkdirSync(outDir, { recursive: true });
  // A fresh profile each run, so nothing cached or synced from an earlier one shapes the frames.
  const profile = mkdtempSync(join(tmpdir(), 'budtick-reference-frames-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      headless: true,
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
      viewport: { width: SIZE, height: SIZE },
      deviceScaleFactor: 1,
    });
    for (const [plant, frames] of Object.entries(PLANTS)) {
      const document = JSON.parse(readFileSync(join(root, 'assets', 'plants', `${plant}.json`), 'utf8'));
      const page = await context.newPage();
      await page.setContent(pageHtml);
      await page.addScriptTag({ path: lottieScript });
      const loaded = await page.evaluate(loadInPage, { document, timeoutMs: LOAD_TIMEOUT_MS });
      if (loaded.width !== SIZE || loaded.height !== SIZE) {
        throw new Error(`${plant}: canvas is ${loaded.width} × ${loaded.height}, expected ${SIZE} × ${SIZE}`);
      }
      for (const frame of frames) {
        const { currentFrame, png } = await page.evaluate(frameInPage, frame);
        if (currentFrame !== frame) throw new Error(`${plant}: asked for frame ${frame}, lottie-web is at ${currentFrame}`);
        const file = join(outDir, `${plant}-${frame}.png`);
        writeFileSync(file, Buffer.from(png.replace(/^data:image\/png;base64,/, ''), 'base64'));
        console.log(`${file} (frame ${frame} of ${loaded.totalFrames})`);
      }
      await page.close();
    }
  } finally {
    if (context) await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`render-frames: ${error.message}`);
  process.exit(1);
});
