// Serves the page folder over HTTP on 127.0.0.1 the way the window shell serves it: its own origin,
// the content security policy as a header, nothing outside the folder.
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
};

export const POLICY = "default-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; "
  + "img-src 'self' data:; connect-src 'self' https://klangbro.se https://www.klangbro.se";

export async function startPageServer(folder) {
  const server = http.createServer(async (request, response) => {
    const name = path.basename(new URL(request.url, 'http://page').pathname) || 'index.html';
    const type = CONTENT_TYPES[path.extname(name)];
    try {
      if (!type) throw new Error('not a page file');
      const body = await readFile(path.join(folder, name));
      response.writeHead(200, { 'Content-Type': type, 'Content-Security-Policy': POLICY, 'Cache-Control': 'no-store' });
      response.end(body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
