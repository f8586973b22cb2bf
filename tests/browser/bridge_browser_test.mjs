// Drives headless Chromium against a running bridge: the page comes from http://localhost:<page port>, the
// bridge listens on http://127.0.0.1:<bridge port>, so every call is cross-origin as it is for the site.
// Usage: node bridge_browser_test.mjs <bridge_test_server>. Exit 77 (skipped) when Chromium is missing.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';

const CHROMIUM = '/usr/bin/chromium';
const here = dirname(fileURLToPath(import.meta.url));

if (!existsSync(CHROMIUM)) {
  console.log(`skipped: ${CHROMIUM} is missing (install the chromium package)`);
  process.exit(77);
}
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  console.log('skipped: playwright-core is missing (run npm ci in the repository)');
  process.exit(77);
}

function startBridge(program) {
  const child = spawn(program, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const values = {};
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`the test server ended early (${code})`)));
    createInterface({ input: child.stdout }).on('line', (line) => {
      const [key, ...rest] = line.split(' ');
      values[key] = rest.join(' ');
      if (key === 'ready') resolve({ child, ...values });
    });
  });
}

function servePage(replacementPath) {
  const files = {
    '/': ['bridge_page.html', 'text/html; charset=utf-8'],
    '/bridge_page.js': ['bridge_page.js', 'text/javascript; charset=utf-8'],
  };
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    if (path === '/replacement.awc') {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      response.end(readFileSync(replacementPath));
      return;
    }
    const file = files[path];
    if (!file) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': file[1] });
    response.end(readFileSync(join(here, file[0])));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const bridge = await startBridge(process.argv[2]);
const page = await servePage(bridge.replacement);
const profile = mkdtempSync(join(tmpdir(), 'klangbro-chromium-'));
let browser = null;
let failed = false;
try {
  // A fresh profile folder (Chromium's --user-data-dir) for every run.
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const tab = await browser.newPage();
  const url = `http://localhost:${page.address().port}/?port=${bridge.port}&code=${bridge.code}`;
  await tab.goto(url);
  await tab.waitForFunction(() => window.bridgeDone === true, null, { timeout: 60000 });
  const steps = Object.fromEntries((await tab.evaluate(() => window.bridgeSteps)).map((s) => [s.name, s]));
  console.log(JSON.stringify(steps, null, 2));

  assert.equal(steps.failure, undefined, 'no step threw');
  assert.deepEqual([steps.status.status, steps.status.paired, steps.status.gameFound], [200, false, true]);
  assert.deepEqual([steps.unpaired.status, steps.unpaired.code], [401, 'UNPAIRED']);
  assert.deepEqual([steps.pair.status, steps.pair.tokenLength], [200, 64]);
  assert.deepEqual([steps.containers.status, steps.containers.count, steps.containers.length1], [200, 3, 3000]);
  assert.deepEqual([steps.read.status, steps.read.type, steps.read.size], [200, 'application/octet-stream', 3000]);
  assert.deepEqual([steps.write.status, steps.write.written, steps.write.zeroed, steps.write.state],
    [200, 2500, 500, 'changed']);
  assert.deepEqual([steps.restore.status, steps.restore.verified], [200, true]);
  assert.deepEqual([steps.log.status, steps.log.kinds], [200, ['restore', 'patch', 'original']]);
  // The browser preflights every call with Authorization or a JSON body; those went through above, and a
  // header the bridge does not allow is stopped by the browser.
  assert.equal(steps.blocked.rejected, true, 'a header outside the allowed set is refused by the browser');
  console.log('bridge browser test: passed');
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  if (browser) await browser.close();
  page.close();
  bridge.child.removeAllListeners('exit');
  bridge.child.stdin.end();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
