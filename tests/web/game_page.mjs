// Debian's Chromium driven through playwright-core, and the web game's page as a player meets
// it: pen scripts of the end-to-end tests played with the mouse or the touch screen, frames
// waited for, the canvas read back as RGB565 words. Every wait is bounded.
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';

export const waitMs = 15000;

// Without the background networking switches Chromium's own connections are refused here and
// logged; playwright gives every launch a fresh, temporary profile folder.
export function launchChromium() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({
    executablePath: process.env.INAROW_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    timeout: 60000,
  });
}

export const desktop = { viewport: { width: 1280, height: 800 } };
export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// One script of pen actions, as the simulator reads them: a step a line, points on the virtual
// screen, "#" starting a comment.
export function readScript(path) {
  return readFileSync(path, 'utf8').split('\n')
    .map((line) => line.replace(/#.*/, '').trim())
    .filter((line) => line !== '')
    .map((line) => {
      const [step, ...numbers] = line.split(/\s+/);
      return { step, numbers: numbers.map(Number) };
    });
}

// The game's tap mapping along one axis, and the first touch coordinate it takes to v.
const tapOf = (touch, size, span) => Math.trunc(((touch + 0.5) * size) / span);
function firstTouchReaching(v, size, span) {
  for (let touch = 0; touch < span; touch += 1) if (tapOf(touch, size, span) >= v) return touch;
  return span - 1;
}

// The panel pixel that view pixel (x, y) shows: the view is the panel turned back upright by the
// rotation switches.
export function panelAtView(view, x, y) {
  const { width: w, height: h, rotate90, rotate180 } = view;
  if (rotate90 && rotate180) return [y, h - 1 - x];
  if (rotate90) return [w - 1 - y, x];
  if (rotate180) return [w - 1 - x, h - 1 - y];
  return [x, y];
}

// Where the touch screen reports view pixel (x, y): the panel pixel, but under the quarter turn
// the panel's row and its column from the right.
function touchAtView(view, x, y) {
  const panel = panelAtView(view, x, y);
  return view.rotate90 ? [panel[1], view.width - 1 - panel[0]] : panel;
}

// The view pixel to touch so that the game taps virtual point (vx, vy) of a 400 x 256 screen.
export function viewPixelOfVirtual(view, vx, vy) {
  let [x, y] = view.rotate180 ? [399 - vx, 255 - vy] : [vx, vy];
  const across = view.rotate90 ? view.height : view.width;
  const down = view.rotate90 ? view.width : view.height;
  const touch = [firstTouchReaching(x, 400, across), firstTouchReaching(y, 256, down)];
  const viewWidth = view.rotate90 ? view.height : view.width;
  const viewHeight = view.rotate90 ? view.width : view.height;
  for (y = 0; y < viewHeight; y += 1) {
    for (x = 0; x < viewWidth; x += 1) {
      const at = touchAtView(view, x, y);
      if (at[0] === touch[0] && at[1] === touch[1]) return { x, y };
    }
  }
  throw new Error(`no view pixel reaches virtual (${vx}, ${vy})`);
}

export class GamePage {
  constructor(page, view) {
    this.page = page;
    this.view = { width: 480, height: 272, rotate90: false, rotate180: false, ...view };
    this.errors = []; // console errors, uncaught exceptions and requests off the site
    page.on('console', (message) => { if (message.type() === 'error') this.errors.push(message.text()); });
    page.on('pageerror', (error) => this.errors.push(String(error)));
    page.setDefaultTimeout(waitMs);
  }

  static async open(context, siteUrl, query, view) {
    const game = new GamePage(await context.newPage(), view);
    // The page needs nothing but the site's own files.
    game.page.on('request', (request) => {
      const url = request.url();
      if (!url.startsWith(siteUrl) && !url.startsWith('data:')) game.errors.push(`a request off the site: ${url}`);
    });
    await game.page.goto(`${siteUrl}?${query}`, { timeout: waitMs });
    await game.waitForFrames(1);
    return game;
  }

  frames() { return this.page.evaluate(() => window.inarowPage.frames); }

  async waitForFrames(count) {
    await this.page.waitForFunction((n) => window.inarowPage.frames >= n, count, { timeout: waitMs });
  }

  // Until no new frame has come for three turns of the main loop.
  async settle() {
    let frames = await this.frames();
    for (let waited = 0; waited < waitMs; waited += 500) {
      await this.page.waitForTimeout(500);
      const now = await this.frames();
      if (now === frames) return;
      frames = now;
    }
    throw new Error('the frames did not settle');
  }

  async pagePoint(vx, vy) {
    const pixel = viewPixelOfVirtual(this.view, vx, vy);
    const box = await this.page.evaluate(() => {
      const canvas = document.getElementById('panel-canvas');
      const { left, top, width, height } = canvas.getBoundingClientRect();
      return { left, top, width, height, columns: canvas.width, rows: canvas.height };
    });
    return {
      x: box.left + ((pixel.x + 0.5) * box.width) / box.columns,
      y: box.top + ((pixel.y + 0.5) * box.height) / box.rows,
    };
  }

  // The steps of a script with the mouse, or with the touch screen: taps as the browser's own
  // touch taps, presses, moves and releases as touch events of the browser's input.
  async play(script, { touch = false } = {}) {
    const pen = touch ? await this.touchPen() : this.page.mouse;
    let at = null;
    let frames = await this.frames();
    for (const { step, numbers } of script) {
      if (numbers.length === 2) at = await this.pagePoint(numbers[0], numbers[1]);
      if (step === 'tap') {
        if (touch) await this.page.touchscreen.tap(at.x, at.y);
        else await this.page.mouse.click(at.x, at.y);
      } else if (step === 'press') {
        await pen.move(at.x, at.y);
        await pen.down();
      } else if (step === 'move') {
        await pen.move(at.x, at.y);
      } else if (step === 'release') {
        await pen.move(at.x, at.y);
        await pen.up();
      } else if (step === 'wait') {
        await this.page.waitForTimeout(numbers[0]);
      } else if (step === 'frame') {
        await this.waitForFrames(frames + 1);
        frames = await this.frames();
      } else if (step === 'exit') {
        await this.waitForEnd();
      } else {
        throw new Error(`unknown script step ${step}`);
      }
    }
  }

  async touchPen() {
    const session = await this.page.context().newCDPSession(this.page);
    let point = { x: 0, y: 0 };
    let down = false;
    const send = (type) => session.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{ x: point.x, y: point.y }],
    });
    return {
      move: async (x, y) => { point = { x, y }; if (down) await send('touchMove'); },
      down: async () => { down = true; await send('touchStart'); },
      up: async () => { down = false; await send('touchEnd'); },
    };
  }

  async waitForEnd() {
    await this.page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: waitMs });
    return this.page.evaluate(() => window.inarowPage.status);
  }

  // The panel's pixels as RGB565 words, read off the canvas and turned back from the view.
  async panelRgb565() {
    const shown = await this.canvasRgb565();
    const { width, height } = this.view;
    const words = new Array(width * height);
    for (let y = 0; y < shown.height; y += 1) {
      for (let x = 0; x < shown.width; x += 1) {
        const [px, py] = panelAtView(this.view, x, y);
        words[py * width + px] = shown.words[y * shown.width + x];
      }
    }
    return { width, height, words };
  }

  async canvasRgb565() {
    return this.page.evaluate(() => {
      const canvas = document.getElementById('panel-canvas');
      const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      const words = new Array(canvas.width * canvas.height);
      for (let i = 0; i < words.length; i += 1) {
        words[i] = ((data[4 * i] >> 3) << 11) | ((data[4 * i + 1] >> 2) << 5) | (data[4 * i + 2] >> 3);
      }
      return { width: canvas.width, height: canvas.height, words };
    });
  }

  logText() { return this.page.locator('#log').textContent(); }
}
