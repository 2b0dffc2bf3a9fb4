// A static server of the web site for the tests and benchmarks: the files of one folder, on
// 127.0.0.1 at a free port, GET and HEAD only, nothing outside the folder and no links followed.
import { createServer } from 'node:http';
import { lstat, readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

async function fileBelow(folder, urlPath) {
  let name;
  try {
    name = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (name.endsWith('/')) name += 'index.html';
  const path = normalize(join(folder, name));
  if (!path.startsWith(folder + sep)) return null;
  const status = await lstat(path).catch(() => null);
  return status && status.isFile() ? path : null;
}

export async function serveSite(folder) {
  const root = normalize(folder);
  const server = createServer(async (request, response) => {
    const path = ['GET', 'HEAD'].includes(request.method)
      ? await fileBelow(root, new URL(request.url, 'http://127.0.0.1').pathname)
      : null;
    if (!path) {
      response.writeHead(404, { 'content-type': 'text/plain' }).end('not found\n');
      return;
    }
    const body = await readFile(path);
    response.writeHead(200, {
      'content-type': types[extname(path)] || 'application/octet-stream',
      'content-length': body.length,
      'cache-control': 'no-store',
    });
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}
