// Benchmarks of the web build in headless Chromium: the size of the site's files, the time from
// loading the page to its first frame, and the time from a tap to its frame. Prints a table for
// docs/performance.md; with --screenshot PATH also saves the page of a won 7 x 6 game for the
// README. Usage: node tests/web/bench.mjs SITE_DIR [--screenshot PATH]
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { serveSite } from './site_server.mjs';
import { GamePage, desktop, launchChromium, readScript } from './game_page.mjs';

const source = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const loads = 15;
const taps = 30;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const range = (values) => `${median(values).toFixed(1)} ms (${Math.min(...values).toFixed(1)} to ${Math.max(...values).toFixed(1)})`;

function siteSizes(site) {
  const rows = readdirSync(site).sort().map((name) => {
    const bytes = readFileSync(join(site, name));
    return { name, size: statSync(join(site, name)).size, gzipped: gzipSync(bytes, { level: 9 }).length };
  });
  rows.push({ name: 'the site', size: rows.reduce((s, r) => s + r.size, 0), gzipped: rows.reduce((s, r) => s + r.gzipped, 0) });
  return rows;
}

// From the start of the navigation to the first frame on the canvas, in a fresh page each time.
async function loadTimes(browser, url) {
  const times = [];
  for (let i = 0; i < loads; i += 1) {
    const context = await browser.newContext(desktop);
    const game = await GamePage.open(context, url, 'args=7,6,4,1');
    times.push(await game.page.evaluate(() => window.inarowPage.firstFrameMs));
    await context.close();
  }
  return times;
}

// From the pointer's press on the canvas to the frame that shows it (the mark's preview), on a
// 7 x 6 board without gravity where seven are needed, so that no tap wins; each tap in a cell of
// its own, 30 in all.
async function tapTimes(browser, url) {
  const context = await browser.newContext(desktop);
  const game = await GamePage.open(context, url, 'args=7,6,7,0');
  await game.page.evaluate(() => {
    document.getElementById('panel-canvas').addEventListener('pointerdown', () => { window.pressedMs = performance.now(); });
  });
  const times = [];
  for (let i = 0; i < taps; i += 1) {
    const at = await game.pagePoint(26 + 53 * (i % 7), 21 + 42 * Math.floor(i / 7));
    const frames = await game.frames();
    await game.page.mouse.move(at.x, at.y);
    // Presses spread over the loop's turn, which would otherwise fall in step with the settling.
    await game.page.waitForTimeout((i * 37) % 150);
    await game.page.mouse.down();
    await game.waitForFrames(frames + 1);
    times.push(await game.page.evaluate(() => window.inarowPage.lastFrameMs - window.pressedMs));
    await game.page.mouse.up();
    await game.settle();
  }
  await context.close();
  return times;
}

async function screenshot(browser, url, path) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 760 } });
  const game = await GamePage.open(context, url, 'args=7,6,4,1');
  await game.play(readScript(join(source, 'tests', 'e2e', 'scripts', 'won_7x6.txt')));
  await game.settle();
  writeFileSync(path, await game.page.screenshot());
  await context.close();
}

async function main() {
  const [site, option, path] = process.argv.slice(2);
  if (!site) throw new Error('usage: node tests/web/bench.mjs SITE_DIR [--screenshot PATH]');
  const server = await serveSite(site);
  const browser = await launchChromium();
  try {
    console.log(`Chromium ${browser.version()}, headless, the site on 127.0.0.1\n`);
    console.log('| file | bytes | gzip -9 |\n|---|---:|---:|');
    for (const row of siteSizes(site)) console.log(`| ${row.name} | ${row.size} | ${row.gzipped} |`);
    console.log(`\n| measure | median (least to most) |\n|---|---|`);
    console.log(`| load to first frame, ${loads} loads | ${range(await loadTimes(browser, server.url))} |`);
    console.log(`| press to its frame, ${taps} taps | ${range(await tapTimes(browser, server.url))} |`);
    if (option === '--screenshot' && path) await screenshot(browser, server.url, path);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
