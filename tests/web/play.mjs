// The browser tests of the web build: the site served on 127.0.0.1, the game played in headless
// Chromium with the mouse on a desktop window and with touch on a phone-sized one, its canvas
// compared with the end-to-end goldens as RGB565 words. Usage: node tests/web/play.mjs SITE_DIR
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';

import { serveSite } from './site_server.mjs';
import { readPngRgb565 } from './png.mjs';
import { GamePage, desktop, launchChromium, phone, readScript } from './game_page.mjs';

const source = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const script = (name) => readScript(join(source, 'tests', 'e2e', 'scripts', `${name}.txt`));
const exitTap = [{ step: 'tap', numbers: [387, 243] }, { step: 'exit', numbers: [] }];

async function expectGolden(game, name) {
  await game.settle();
  const golden = readPngRgb565(join(source, 'tests', 'e2e', 'golden', `${name}.png`));
  const shown = await game.panelRgb565();
  assert.equal(`${shown.width}x${shown.height}`, `${golden.width}x${golden.height}`, `size against ${name}`);
  const first = shown.words.findIndex((word, i) => word !== golden.words[i]);
  if (first !== -1) {
    const x = first % golden.width;
    const y = Math.floor(first / golden.width);
    const hex = (word) => `0x${word.toString(16).padStart(4, '0')}`;
    assert.fail(`canvas differs from ${name}.png at (${x}, ${y}): ${hex(shown.words[first])}, not ${hex(golden.words[first])}`);
  }
}

// Plays each named script of tests/e2e/scripts in turn, the canvas checked after each against
// the golden of the same name.
async function playToGoldens(game, names, pen) {
  for (const name of names) {
    await game.play(script(name), pen);
    await expectGolden(game, name);
  }
}

// Whole device pixels per panel pixel, and the canvas inside the window.
async function expectCrispFit(game) {
  const fit = await game.page.evaluate(() => {
    const canvas = document.getElementById('panel-canvas');
    const box = canvas.getBoundingClientRect();
    return {
      step: (box.width * window.devicePixelRatio) / canvas.width,
      stepDown: (box.height * window.devicePixelRatio) / canvas.height,
      right: box.right,
      windowWidth: window.innerWidth,
    };
  });
  // Layout rounds to fractions of a pixel: a whole step is within a hundredth.
  const whole = Math.round(fit.step);
  assert.ok(whole >= 1 && Math.abs(fit.step - whole) < 0.01 && Math.abs(fit.stepDown - whole) < 0.01,
    `scaled by ${fit.step} x ${fit.stepDown}, not a whole step`);
  assert.ok(fit.right <= fit.windowWidth, `canvas reaches ${fit.right} in a window of ${fit.windowWidth}`);
  return whole;
}

// Two games of 3 x 3: one left with X's pen held down, one won by O.
async function previewAndWin(browser, url, contextOptions, pen) {
  const context = await browser.newContext(contextOptions);
  const errors = [];
  for (const name of ['xpreview_3x3', 'owins_3x3']) {
    const game = await GamePage.open(context, url, 'args=3,3,3,0');
    await playToGoldens(game, [name], pen);
    await game.page.close();
    errors.push(...game.errors);
  }
  await context.close();
  return errors;
}

const tests = {
  async 'mouse: the empty board, a game in progress with the pen held, a resize'(browser, url) {
    const context = await browser.newContext(desktop);
    const game = await GamePage.open(context, url, 'args=3,3,3,0');
    await expectGolden(game, 'empty_3x3');
    const wide = await expectCrispFit(game);
    await game.page.setViewportSize({ width: 700, height: 500 });
    // The page hears of the new size in a resize event of its own.
    await game.page.waitForFunction(() => document.getElementById('panel-canvas').getBoundingClientRect().right <= 700);
    const narrow = await expectCrispFit(game);
    assert.ok(narrow < wide, `a smaller window keeps ${narrow} steps of ${wide}`);
    await playToGoldens(game, ['midgame_3x3']);
    await context.close();
    return game.errors;
  },

  async 'mouse: 7 x 6 with gravity to a win, the exit, and a new game'(browser, url) {
    const context = await browser.newContext(desktop);
    const game = await GamePage.open(context, url, 'args=7,6,4,1');
    await playToGoldens(game, ['won_7x6']);
    assert.equal(await game.logText(), '');
    await game.play(exitTap);
    assert.equal(await game.waitForEnd(), 0);
    assert.match(await game.page.locator('#ended-text').textContent(), /The game has ended/);
    await game.page.locator('#again').click();
    await game.page.waitForFunction(() => document.body.dataset.state === 'running' && window.inarowPage.frames >= 1);
    await playToGoldens(game, ['won_7x6']);
    await context.close();
    return game.errors;
  },

  async 'touch on a phone: 3 x 3 won, restarted with a held pen, and the exit'(browser, url) {
    const context = await browser.newContext(phone);
    const game = await GamePage.open(context, url, 'args=3,3,3,0');
    await expectCrispFit(game);
    await playToGoldens(game, ['won_3x3', 'restarted_3x3'], { touch: true });
    await game.play(exitTap, { touch: true });
    assert.equal(await game.waitForEnd(), 0);
    await context.close();
    return game.errors;
  },

  async "mouse: X's preview follows the held pen; O wins and X's marks shrink"(browser, url) {
    return previewAndWin(browser, url, desktop, { touch: false });
  },

  async "touch on a phone: X's preview follows the held pen; O wins and X's marks shrink"(browser, url) {
    return previewAndWin(browser, url, phone, { touch: true });
  },

  async 'touch on a phone: 7 x 6 with gravity to a win'(browser, url) {
    const context = await browser.newContext(phone);
    const game = await GamePage.open(context, url, 'args=7,6,4,1');
    // Touches on the game neither scroll nor zoom the page, and bring up no menu.
    const touching = await game.page.evaluate(() => {
      const canvas = document.getElementById('panel-canvas');
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      return { touchAction: getComputedStyle(canvas).touchAction, menuShown: canvas.dispatchEvent(menu) };
    });
    assert.deepEqual(touching, { touchAction: 'none', menuShown: false });
    await playToGoldens(game, ['won_7x6'], { touch: true });
    await context.close();
    return game.errors;
  },

  async 'a portrait panel with the quarter turn through the event driver and its calibration'(browser, url) {
    const context = await browser.newContext(desktop);
    const view = { width: 240, height: 320, rotate90: true };
    const game = await GamePage.open(context, url, 'args=3,3,3,0&panel=240x320&driver=event', view);
    await game.play(script('portrait_3x3'));
    assert.equal(await game.page.evaluate(() => window.inarowPage.status), 0);
    await expectGolden(game, 'portrait_3x3');
    await context.close();
    return game.errors;
  },

  async 'the half turn still hits the exit picture'(browser, url) {
    const context = await browser.newContext(desktop);
    const game = await GamePage.open(context, url, 'args=3,3,3,0&rot180=1', { rotate180: true });
    await playToGoldens(game, ['halfturn_3x3']);
    await context.close();
    return game.errors;
  },

  async 'a burst ending in a press does not end the game: every pending sample is worked off first'(browser, url) {
    const context = await browser.newContext(desktop);
    const game = await GamePage.open(context, url, 'args=3,3,3,0');
    const exit = await game.pagePoint(387, 243);
    // Dispatched in one task of the page: the game, asleep meanwhile, finds all three pending.
    const pen = (types) => game.page.evaluate(({ x, y, steps }) => {
      const canvas = document.getElementById('panel-canvas');
      for (const type of steps) {
        canvas.dispatchEvent(new PointerEvent(type, {
          clientX: x, clientY: y, pointerId: 1, isPrimary: true, button: 0,
          buttons: type === 'pointerdown' ? 1 : 0, bubbles: true, cancelable: true,
        }));
      }
    }, { ...exit, steps: types });
    await pen(['pointerdown', 'pointerup', 'pointerdown']);
    await game.page.waitForTimeout(1000);
    assert.equal(await game.page.evaluate(() => document.body.dataset.state), 'running');
    await pen(['pointerup']);
    assert.equal(await game.waitForEnd(), 0);
    await context.close();
    return game.errors;
  },

  async 'a wrong argument count: the log panel shows the line, the 3 x 3 game starts'(browser, url) {
    const context = await browser.newContext(desktop);
    for (const [query, count] of [['args=7,6', 3], ['args=', 1]]) {
      const game = await GamePage.open(context, url, query);
      await expectGolden(game, 'empty_3x3');
      await game.page.waitForFunction(() => document.getElementById('log').textContent !== '');
      assert.equal(await game.logText(), `### Wrong parameters: Rows Cols NeededToWin Gravity, got ${count}\n`);
      assert.deepEqual(game.errors, []);
    }
    // Without any, the page plays 3 x 3, three in a line, as scripts/run does.
    const game = await GamePage.open(context, url, '');
    await expectGolden(game, 'empty_3x3');
    assert.equal(await game.logText(), '');
    await context.close();
    return game.errors;
  },
};

async function main() {
  const site = process.argv[2];
  if (!site) throw new Error('usage: node tests/web/play.mjs SITE_DIR');
  const server = await serveSite(site);
  const browser = await launchChromium();
  let failed = 0;
  try {
    for (const [name, test] of Object.entries(tests)) {
      const started = Date.now();
      try {
        const errors = await test(browser, server.url);
        assert.deepEqual(errors, [], 'errors on the page console');
        console.log(`ok   ${name} (${Date.now() - started} ms)`);
      } catch (error) {
        failed += 1;
        console.log(`FAIL ${name}: ${error.message}`);
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
  console.log(failed === 0 ? 'web: all browser tests passed' : `web: ${failed} browser test(s) failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
