// The page around the web game: reads the options from the address, starts the game module
// (inarow.js) with them, shows each frame it presents on the canvas, turns pointer events into
// pen actions, shows Debug.log as it grows and offers a new game when the game has ended. The
// game, its devices and the turned view are the module's; nothing here knows the rules.
'use strict';

const logPath = '/mnt/sdcard/Tarnok/Debug.log';
const penDown = 0;
const penMove = 1;
const penUp = 2;

const canvas = document.getElementById('panel-canvas');
const context = canvas.getContext('2d');
const logView = document.getElementById('log');

// What the tests and benchmarks read: frames shown, when the first came, how the game ended.
const pageState = { frames: 0, firstFrameMs: null, lastFrameMs: null, status: null, error: null };
window.inarowPage = pageState;

function readOptions() {
  const query = new URLSearchParams(window.location.search);
  const panel = /^(\d+)x(\d+)$/.exec(query.get('panel') || '480x272') || [null, '480', '272'];
  const width = Number(panel[1]);
  const height = Number(panel[2]);
  const rot90 = query.get('rot90');
  return {
    // Like scripts/run, 3 x 3 with three in a line when none are given; an empty list gives the
    // program no arguments at all.
    args: (query.has('args') ? query.get('args') : '3,3,3,0').replace(/\s+/g, ''),
    panel: `${width}x${height}`,
    width,
    height,
    // A landscape panel stands as it is; a portrait or square one is turned, as the game assumes.
    rot90: rot90 === '0' || rot90 === '1' ? rot90 : '',
    rotate90: rot90 === '1' || (rot90 !== '0' && width <= height),
    rotate180: query.get('rot180') === '1',
    eventDriver: query.get('driver') === 'event',
  };
}

function showOptions(options) {
  document.getElementById('args').value = options.args;
  const panel = document.getElementById('panel');
  if (![...panel.options].some((option) => option.text === options.panel)) panel.add(new Option(options.panel));
  panel.value = options.panel;
  document.getElementById('rot90').value = options.rot90;
  document.getElementById('rot180').value = options.rotate180 ? '1' : '0';
  document.getElementById('driver').value = options.eventDriver ? 'event' : 'ts';
}

// The largest whole number of device pixels per panel pixel that fits the window, so that the
// pixels stay crisp at any device pixel ratio.
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const room = document.getElementById('screen').clientWidth;
  const header = document.querySelector('header').offsetHeight;
  const height = Math.max(canvas.height, window.innerHeight - header - 24);
  const step = Math.max(1, Math.floor(Math.min((room * ratio) / canvas.width, (height * ratio) / canvas.height)));
  canvas.style.width = `${(canvas.width * step) / ratio}px`;
  canvas.style.height = `${(canvas.height * step) / ratio}px`;
  canvas.dataset.step = String(step);
}

function viewPixel(event) {
  const box = canvas.getBoundingClientRect();
  return {
    x: Math.floor(((event.clientX - box.left) * canvas.width) / box.width),
    y: Math.floor(((event.clientY - box.top) * canvas.height) / box.height),
  };
}

function refreshLog(game) {
  let text = '';
  try {
    if (game.FS.analyzePath(logPath).exists) text = new TextDecoder().decode(game.FS.readFile(logPath));
  } catch (error) {
    return;
  }
  if (text === logView.textContent) return;
  logView.textContent = text;
  logView.scrollTop = logView.scrollHeight;
}

function showEnd(text) {
  document.getElementById('ended-text').textContent = text;
  document.getElementById('ended').hidden = false;
  document.body.dataset.state = 'ended';
}

let current = null; // the running game: { game, logTimer }

function stopCurrent() {
  if (!current) return;
  clearInterval(current.logTimer);
  current = null;
}

function onFrame(game, picture, width, height) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    fitCanvas();
  }
  const bytes = new Uint8ClampedArray(game.HEAPU8.buffer, picture, width * height * 4);
  context.putImageData(new ImageData(bytes.slice(), width, height), 0, 0);
  pageState.lastFrameMs = performance.now();
  if (pageState.firstFrameMs === null) pageState.firstFrameMs = pageState.lastFrameMs;
  pageState.frames += 1;
  canvas.dataset.frames = String(pageState.frames);
  refreshLog(game);
}

function onExit(game, status) {
  pageState.status = status;
  refreshLog(game);
  stopCurrent();
  const how = status === 0 ? 'The game has ended.' : `The game has ended with status ${status}.`;
  showEnd(`${how} See Debug.log below.`);
}

function isExit(error) {
  return error && error.name === 'ExitStatus';
}

function startGame(options) {
  stopCurrent();
  document.getElementById('ended').hidden = true;
  document.body.dataset.state = 'loading';
  logView.textContent = '';
  pageState.frames = 0;
  pageState.firstFrameMs = null;
  pageState.status = null;
  const run = {};
  current = run;
  createInarow({
    inarowOptions: options,
    onFrame: (picture, width, height) => run.game && onFrame(run.game, picture, width, height),
    onExit: (status) => onExit(run.game, status),
    onAbort: (what) => showEnd(`The game stopped: ${what}`),
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  })
    .then((game) => {
      run.game = game;
      if (!game._webPrepare(options.width, options.height, options.rotate90, options.rotate180, options.eventDriver)) {
        throw new Error(`a panel of ${options.panel} cannot be made (16 to 1024 pixels a side)`);
      }
      canvas.width = game._webViewWidth();
      canvas.height = game._webViewHeight();
      fitCanvas();
      run.logTimer = setInterval(() => refreshLog(game), 250);
      document.body.dataset.state = 'running';
      return game.ccall('webRunGame', null, ['string'], [options.args], { async: true });
    })
    .catch((error) => {
      if (isExit(error)) return;
      pageState.error = String(error);
      console.error(error);
      showEnd(`The game could not run: ${error}`);
    });
}

function sendPen(action, event) {
  if (!current || !current.game || !event.isPrimary) return;
  const at = viewPixel(event);
  current.game._webPen(action, at.x, at.y);
}

canvas.addEventListener('pointerdown', (event) => {
  if (event.button !== 0) return;
  event.preventDefault();
  try {
    canvas.setPointerCapture(event.pointerId); // the lift counts even off the canvas
  } catch (error) {
    // a pointer the browser no longer tracks: the pen still goes down
  }
  sendPen(penDown, event);
});
canvas.addEventListener('pointermove', (event) => {
  if (event.buttons & 1) sendPen(penMove, event);
});
canvas.addEventListener('pointerup', (event) => sendPen(penUp, event));
canvas.addEventListener('pointercancel', (event) => sendPen(penUp, event));
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
window.addEventListener('resize', fitCanvas);
document.getElementById('again').addEventListener('click', () => startGame(readOptions()));

const options = readOptions();
showOptions(options);
startGame(options);
